// The module as the host loads it: the shared library or DLL opened by path, its one exported
// symbol `_mod_descrip` checked, `startup` called, and the server table walked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../frame/host_api.h"

namespace orbhost {

struct ServerInfo {
    std::string className;
    std::string name;
    ActivateFunc *activate = nullptr;
    std::vector<std::pair<uint32_t, std::string>> tags;
};

class Module {
public:
    // Null with *error set when the file, the symbol or the descriptor is not right.
    static std::unique_ptr<Module> Load(const std::string &path, std::string *error);
    ~Module();
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    const std::vector<ServerInfo> &Servers() const { return servers_; }
    const ServerInfo *Find(const std::string &className, const std::string &name) const;
    void *ServerData() const { return serverData_; }
    void *Handle() const { return handle_; }

private:
    Module() = default;
    void *handle_ = nullptr;
    const ModuleDescriptor *descriptor_ = nullptr;
    void *serverData_ = nullptr;
    std::vector<ServerInfo> servers_;
};

// The module file beside the running orbhost: orbtools.so, or orbtools.dll on Windows.
std::string DefaultModulePath();

} // namespace orbhost
