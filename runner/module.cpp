/*
 * Opens a shared library, checks what it exports and keeps its servers in a list, with Windows and
 * POSIX branches behind three small helpers. Load works in a fixed order: open, check the
 * descriptor, attach the handle to the platform layer, call startup, copy the server table. A
 * failure sets *error and returns null, and the destructor of the half-built Module then undoes
 * just the steps that were reached. The activation functions kept in servers_ point into the
 * library, so they can be called only while the Module lives.
 */
#include "module.h"

#include <cstdio>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "../hostsim/platform.h"
#include "../meshio/path_text.h"

namespace orbhost {

namespace {

// Bounds for walking tables that a broken module might leave without their end row.
constexpr size_t kMaxServers = 1000;
constexpr size_t kMaxTags = 100;

// Padded to eight digits: 0x1A prints as 0x0000001A.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
    return text;
}

void *OpenLibrary(const std::string &path, std::string *error) {
#ifdef _WIN32
    // The wide call: the path is UTF-8, which the narrow one would read in the ANSI code page.
    HMODULE h = LoadLibraryW(meshio::WideOf(path).c_str());
    if (h == nullptr) *error = "cannot load module " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void *>(h);
#else
    // RTLD_NOW resolves the module's functions here, so a missing one is a load error and not a
    // crash in the middle of a step. RTLD_LOCAL keeps its symbols from resolving those of
    // libraries loaded later.
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) *error = std::string("cannot load module ") + path + ": " + dlerror();
    return h;
#endif
}

void *Symbol(void *handle, const char *name) {
#ifdef _WIN32
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

void CloseLibrary(void *handle) {
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

} // namespace

std::unique_ptr<Module> Module::Load(const std::string &path, std::string *error) {
    // A plain new, because make_unique cannot reach the private constructor. From here m owns the
    // handle, so the early returns below need no cleanup of their own.
    std::unique_ptr<Module> m(new Module);
    m->handle_ = OpenLibrary(path, error);
    if (m->handle_ == nullptr) return nullptr;
    m->descriptor_ = static_cast<const ModuleDescriptor *>(Symbol(m->handle_, "_mod_descrip"));
    if (m->descriptor_ == nullptr) {
        *error = "module " + path + " exports no _mod_descrip";
        return nullptr;
    }
    const ModuleDescriptor &d = *m->descriptor_;
    // Compared before the other fields are used: under another sync word or version their layout
    // could differ.
    if (d.sysSync != MOD_SYSSYNC || d.sysVersion != MOD_SYSVER) {
        *error = "module " + path + ": descriptor sysSync " + Hex(d.sysSync) + ", sysVersion " +
                 std::to_string(d.sysVersion) + " (expected " + Hex(MOD_SYSSYNC) + " and " +
                 std::to_string(MOD_SYSVER) + ")";
        return nullptr;
    }
    if (d.startup == nullptr || d.serverDefs == nullptr) {
        *error = "module " + path + ": descriptor has no startup or no server table";
        return nullptr;
    }
    hostsim::platform::AttachModule(m->handle_);
    m->serverData_ = d.startup();
    // With serverData_ null the destructor skips shutdown and only closes the library.
    if (m->serverData_ == nullptr) {
        *error = "module " + path + ": startup failed (returned null)";
        return nullptr;
    }
    for (size_t i = 0;; ++i) {
        // Tested before row i is read, so rows 0 to 999 are the only ones touched and the end row
        // must be among them.
        if (i == kMaxServers) {
            *error = "module " + path + ": server table has no end row";
            return nullptr;
        }
        const ServerRecord &r = d.serverDefs[i];
        // The end row has all four fields null. A row with only some of them null goes on to the
        // next check, which lets nothing but tagInfo be null.
        if (r.className == nullptr && r.name == nullptr && r.activate == nullptr && r.tagInfo == nullptr) break;
        if (r.className == nullptr || r.name == nullptr || r.activate == nullptr) {
            *error = "module " + path + ": server row " + std::to_string(i) + " lacks its class, name or activation";
            return nullptr;
        }
        ServerInfo s{r.className, r.name, r.activate, {}};
        for (size_t t = 0; r.tagInfo != nullptr; ++t) {
            if (t == kMaxTags) {
                *error = "module " + path + ": tag list of " + s.name + " has no end entry";
                return nullptr;
            }
            // Both parts must be empty to end the list: a null string with a nonzero tag is an
            // entry, kept with an empty text.
            if (r.tagInfo[t].string == nullptr && r.tagInfo[t].tag == 0) break;
            s.tags.emplace_back(r.tagInfo[t].tag, r.tagInfo[t].string ? r.tagInfo[t].string : "");
        }
        m->servers_.push_back(std::move(s));
    }
    return m;
}

Module::~Module() {
    // Shutdown comes before the library is closed, since its code lives there. The strings in
    // servers_ are destroyed later still, which works because they are copies.
    if (descriptor_ != nullptr && serverData_ != nullptr && descriptor_->shutdown != nullptr)
        descriptor_->shutdown(serverData_);
    if (handle_ != nullptr) CloseLibrary(handle_);
}

const ServerInfo *Module::Find(const std::string &className, const std::string &name) const {
    // With duplicate rows the first in table order wins. The pointer returned goes into servers_
    // and ends with the Module.
    for (const ServerInfo &s : servers_)
        if (s.className == className && s.name == name) return &s;
    return nullptr;
}

std::string DefaultModulePath() {
#ifdef _WIN32
    // Up to the longest path Windows has (32767 characters); the name is kept as UTF-8.
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    // The call returns 0 on failure and the full buffer size when the path was cut short; both
    // become an empty path, and so ".\orbtools.dll".
    path.resize(n < path.size() ? n : 0);
    const std::string self = meshio::Utf8Of(path);
    size_t slash = self.find_last_of("\\/");
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "\\orbtools.dll";
#else
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no terminator, so the length comes from n. "/opt/orb/orbhost" gives
    // "/opt/orb/orbtools.so"; a failed read gives "./orbtools.so".
    std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("./orbhost");
    size_t slash = self.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/orbtools.so";
#endif
}

} // namespace orbhost
