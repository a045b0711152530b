/*
 * Reads and writes the single desktop entry that names the program to start with the session.
 * WriteAutoStartCommand builds the entry text and QuoteForExec encodes the path;
 * ReadAutoStartCommand scans the lines and UnquoteExec undoes that encoding, so the two helpers
 * must change together. Both directions take the file's place from EntryPath, which looks at the
 * environment on each call, and no state is kept between calls.
 */
#include "app/config/AutoStart.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/util/FileContent.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"

namespace {

const char kExecKey[] = "Exec=";

std::string EntryFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    if (config && *config) {
        return std::string(config) + "/autostart";
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/autostart";
}

std::string EntryPath() {
    return EntryFolder() + "/Optivra.desktop";
}

// The program as one quoted argument of Exec, then escaped once more as a desktop-entry string.
std::string QuoteForExec(const std::string& program) {
    // For /opt/a$b the first pass gives "/opt/a\$b" in quotes, and the second doubles the
    // backslash to give "/opt/a\\$b".
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') {
            escaped += "\\\\";
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

// Undoes the two layers in reverse order: string escapes first, then the quoting. An empty value
// succeeds with an empty program, which is what a hidden entry holds.
bool UnquoteExec(const std::string& value, std::string& program) {
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            switch (value[i]) {
                case 's':
                    unescaped.push_back(' ');
                    break;
                case 'n':
                    unescaped.push_back('\n');
                    break;
                case 't':
                    unescaped.push_back('\t');
                    break;
                case 'r':
                    unescaped.push_back('\r');
                    break;
                default:
                    unescaped.push_back(value[i]);
            }
        } else {
            unescaped.push_back(value[i]);
        }
    }
    program.clear();
    if (unescaped.empty()) {
        return true;
    }
    if (unescaped.front() != '"') {
        // An unquoted command ends at its first space, so arguments are dropped; without a space
        // the whole text is taken.
        program = unescaped.substr(0, unescaped.find(' '));
        return true;
    }
    for (size_t i = 1; i < unescaped.size(); ++i) {
        if (unescaped[i] == '\\' && i + 1 < unescaped.size()) {
            program.push_back(unescaped[++i]);
        } else if (unescaped[i] == '"') {
            return true;
        } else {
            program.push_back(unescaped[i]);
        }
    }
    // The closing quote never came, so the value is rejected.
    return false;
}

}  // namespace

bool ReadAutoStartCommand(std::wstring& program) {
    std::ifstream in(EntryPath());
    if (!in) {
        return false;
    }
    std::string line;
    std::string exec;
    bool hidden = false;
    bool hasExec = false;
    while (std::getline(in, line)) {
        if (line.rfind(kExecKey, 0) == 0) {
            // The array size counts the terminating zero, hence the minus one. A later Exec line
            // replaces an earlier one.
            exec = line.substr(sizeof kExecKey - 1);
            hasExec = true;
        } else if (line == "Hidden=true") {
            hidden = true;
        }
    }
    std::string path;
    if (!hasExec || !UnquoteExec(exec, path)) {
        return false;
    }
    program = hidden ? std::wstring() : Utf8ToWide(path);
    return true;
}

bool WriteAutoStartCommand(const std::wstring& program) {
    const std::string path = WideToUtf8(program);
    // QuoteForExec does not encode line breaks, and a raw one would end the Exec line and let the
    // rest be read as further keys.
    if (path.find_first_of("\r\n") != std::string::npos) {
        return false;
    }
    if (!CreateDirTreeA(EntryFolder())) {
        return false;
    }
    std::ostringstream entry;
    entry << "[Desktop Entry]\nType=Application\nName=Optivra\n";
    // The Exec line is written even for an empty path, because the reader reports failure for an
    // entry without one.
    entry << kExecKey << (path.empty() ? std::string() : QuoteForExec(path)) << "\n";
    entry << "Hidden=" << (path.empty() ? "true" : "false") << "\n";
    return WriteFileReplacing(Utf8ToWide(EntryPath()), entry.str(), 0644);
}
