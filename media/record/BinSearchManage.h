/*
 * Declares the search manager that sits between the storage library and the sinks of
 * IBinSearchManage. Requests go to one searcher, replaced with each new search path, and to one
 * deleter per deletion; the answers come back to this object, which decodes them and passes them
 * on to its sinks. The folders given to SetSearchPath serve searches and deletions alike.
 */
#pragma once
#include <map>
#include <string>
#include <vector>

#include "media/record/IBinSearchManage.h"
#include "storage/storvex.h"

namespace RecordMan {

// The two library sink bases let the object hand itself to the library as receiver. Each event
// name therefore has two overloads, told apart by the leading ISearch or IDelete pointer.
class CBinSearchManage : public IBinSearchManage,
                         public ISearchSink,
                         public IDeleteSink,
                         public zelk::IZelkObservable<IBinSearchManageSink> {
public:
    CBinSearchManage();
    virtual ~CBinSearchManage();

    bool Register(IBinSearchManageSink* sink) override;
    bool Unregister(IBinSearchManageSink* sink) override;
    bool SetSearchPath(const wchar_t* const* folders, int count) override;
    bool SearchCamera() override;
    bool SearchTime(uint32_t camera) override;
    bool SearchDay(uint32_t camera) override;
    bool SearchHour(uint32_t camera, uint32_t day) override;
    bool SearchMinu(uint32_t camera, uint32_t day, int hour) override;
    bool SearchSize(uint32_t camera, uint32_t day) override;
    const wchar_t* GetCameraName(uint32_t camera) override;
    bool DeleteRecords(uint32_t camera, const TimeValue* from, const TimeValue* to) override;

    // Raising the events to the registered sinks.
    void OnSearchCamera(const uint32_t* cameras, int count) override;
    void OnSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) override;
    void OnSearchDay(uint32_t camera, const uint32_t* days, int count) override;
    void OnSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) override;
    void OnSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) override;
    void OnSearchSize(uint32_t camera, uint32_t day, uint32_t size) override;
    void OnSearchError(int code) override;
    void OnDeleterError(uint32_t camera, int code) override;

    // The storage library's answers.
    void OnSearchCamera(ISearch* searcher, const uint8_t* result) override;
    void OnSearchDay(ISearch* searcher, const uint8_t* result) override;
    void OnSearchHour(ISearch* searcher, uint32_t day, const uint8_t* result) override;
    void OnSearchMinu(ISearch* searcher, uint32_t day, int32_t hour, const uint8_t* result) override;
    void OnSearchSize(ISearch* searcher, uint32_t day, const uint8_t* result) override;
    void OnSearchTime(ISearch* searcher, const uint8_t* result) override;
    void OnSearchError(ISearch* searcher, const QSTErrorInfo* status) override;
    void OnDeleterError(IDelete* deleter, const QSTErrorInfo* result) override;

private:
    // Releases the searcher and the deleters and forgets folders and names.
    void Cancel();

    // Owned; null until SetSearchPath succeeds, and again after it fails.
    ISearch* m_searcher = nullptr;
    std::vector<std::wstring> m_folders;
    // Names from the last camera answer, by camera number.
    std::map<uint32_t, std::wstring> m_names;
    // Started deletions, owned, each with the camera its final report must name.
    std::map<IDelete*, uint32_t> m_deleters;
    // Backs the pointer GetCameraName returns for an unknown camera, so it stays valid as long as
    // the manager.
    const std::wstring m_empty;
};

}  // namespace RecordMan
