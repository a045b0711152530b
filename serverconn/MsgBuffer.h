#pragma once
// Bounds-checked cursors over protocol messages and the exceptions that message readers and
// writers raise. Exceptions never leave a reader: each reader catches them and answers false.
#include <array>
#include <cstdint>
#include <exception>
#include <string>

namespace ServerConn {

class serverconn_exception : public std::exception {
public:
    explicit serverconn_exception(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

#define SERVERCONN_EXCEPTION(name, text)                                     \
    class name : public serverconn_exception {                               \
    public:                                                                  \
        name() : serverconn_exception(text) {}                               \
        explicit name(std::string t) : serverconn_exception(std::move(t)) {} \
    }

SERVERCONN_EXCEPTION(buffer_exception, "buffer parse exception");
SERVERCONN_EXCEPTION(length_exception, "length exception");
SERVERCONN_EXCEPTION(groupcode_exception, "groupcode exception");
SERVERCONN_EXCEPTION(datanull_exception, "datanull exception");
SERVERCONN_EXCEPTION(count_exception, "count exception");
SERVERCONN_EXCEPTION(camnull_exception, "camnull exception");
SERVERCONN_EXCEPTION(camempty_exception, "camempty exception");
SERVERCONN_EXCEPTION(timernull_exception, "timernull exception");
SERVERCONN_EXCEPTION(connnull_exception, "connnull exception");
SERVERCONN_EXCEPTION(ipzero_exception, "ipzero exception");
#undef SERVERCONN_EXCEPTION

class sequence_exception : public serverconn_exception {
public:
    sequence_exception(int total, int sub)
        : serverconn_exception("sequence exception:tot=" + std::to_string(total) +
                               ", sub=" + std::to_string(sub)) {}
};

// Write cursor over a caller-owned area; never allocates. The Put overloads copy elements as they
// lie in memory; the typed helpers convert to network order first.
class CPutBuffer {
public:
    CPutBuffer(uint8_t* data, int32_t capacity) : m_data(data), m_capacity(capacity) {}
    virtual ~CPutBuffer() = default;

    CPutBuffer& Put(const uint8_t* src, int32_t count) { return PutRaw(src, count, 1); }
    CPutBuffer& Put(const uint16_t* src, int32_t count) { return PutRaw(src, count, 2); }
    CPutBuffer& Put(const uint32_t* src, int32_t count) { return PutRaw(src, count, 4); }
    void Seek(int32_t offset);
    int32_t GetPosition() const { return m_position; }
    int32_t GetCapacity() const { return m_capacity; }
    const uint8_t* GetData() const { return m_data; }

    CPutBuffer& PutU8(uint8_t v) { return Put(&v, 1); }
    CPutBuffer& PutU16(uint16_t v);
    CPutBuffer& PutU32(uint32_t v);
    // 16 or 32 bits in little-endian order (the few fields of the protocol that travel so).
    CPutBuffer& PutU32LE(uint32_t v);
    CPutBuffer& PutBytes(const void* src, size_t count);
    // A fixed-width text field: cut to the width, zero-filled, no terminator when full.
    CPutBuffer& PutText(const std::string& text, size_t width);

private:
    CPutBuffer& PutRaw(const void* src, int32_t count, int32_t width);

    uint8_t* m_data;
    int32_t m_capacity;
    int32_t m_position = 0;
};

// Read cursor over received bytes that the caller owns.
class CGetBuffer {
public:
    CGetBuffer(const uint8_t* data, int32_t size) : m_data(data), m_size(size) {}
    virtual ~CGetBuffer() = default;

    CGetBuffer& Get(uint8_t* dst, int32_t count) { return GetRaw(dst, count, 1); }
    CGetBuffer& Get(uint16_t* dst, int32_t count) { return GetRaw(dst, count, 2); }
    CGetBuffer& Get(uint32_t* dst, int32_t count) { return GetRaw(dst, count, 4); }
    int32_t GetPosition() const { return m_position; }
    int32_t GetSize() const { return m_size; }
    int32_t Remaining() const { return m_size - m_position; }

    uint8_t GetU8();
    uint16_t GetU16();
    uint32_t GetU32();
    uint32_t GetU32LE();
    void GetBytes(void* dst, size_t count);
    // Skips count bytes without copying them; passing the end throws like a get.
    void Skip(size_t count);
    // A fixed-width text field up to its first zero byte, never beyond the width.
    std::string GetText(size_t width);

private:
    CGetBuffer& GetRaw(void* dst, int32_t count, int32_t width);

    const uint8_t* m_data;
    int32_t m_size;
    int32_t m_position = 0;
};

// Fills a fixed-width byte field from the cursor.
template <size_t N>
void GetField(CGetBuffer& in, std::array<uint8_t, N>& field) {
    in.GetBytes(field.data(), N);
}

// Throws length_exception unless `need` bytes fit in `have`; 64-bit so counts cannot wrap.
inline void RequireLength(uint64_t have, uint64_t need) {
    if (have < need) {
        throw length_exception();
    }
}

// A reader's first step: a data pointer and at least `minimum` bytes, then a cursor over them.
inline CGetBuffer OpenReader(const uint8_t* data, int32_t length, uint64_t minimum) {
    if (data == nullptr) {
        throw datanull_exception();
    }
    if (length < 0) {
        throw length_exception();
    }
    RequireLength(static_cast<uint64_t>(length), minimum);
    return CGetBuffer(data, length);
}

// The reader convention: run the body of a reader and turn every exception into false. The
// exception's text goes to `error` when the caller wants it.
template <class Body>
bool RunReader(Body&& body, std::string* error = nullptr) noexcept {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        if (error != nullptr) {
            *error = e.what();
        }
    } catch (...) {
    }
    return false;
}

}  // namespace ServerConn
