// The rows the host reads from a module before any server runs (tags, server rows, the
// descriptor), made field by field by name, so that they stay right whatever order and padding
// the host's declarations give the records. Constant expressions: a table made from them is
// constant data in the module, ready before any code of the module runs.
#pragma once

#include "host_api.h"

constexpr ServerTagInfo MakeServerTag(const char *string, uint32_t tag) {
    ServerTagInfo info{};
    info.string = string;
    info.tag = tag;
    return info;
}

// The entry that ends a tag list: null text, tag 0.
constexpr ServerTagInfo EndServerTags() { return MakeServerTag(nullptr, 0); }

constexpr ServerRecord MakeServerRecord(const char *className, const char *name, ActivateFunc *activate,
                                        const ServerTagInfo *tagInfo) {
    ServerRecord record{};
    record.className = className;
    record.name = name;
    record.activate = activate;
    record.tagInfo = tagInfo;
    return record;
}

// The row that ends the server table: all four fields null.
constexpr ServerRecord EndServerRecords() { return MakeServerRecord(nullptr, nullptr, nullptr, nullptr); }

// sysSync, sysVersion and sysMachine as the host expects them; padding zero.
constexpr ModuleDescriptor MakeModuleDescriptor(void *(*startup)(void), void (*shutdown)(void *),
                                                const ServerRecord *serverDefs) {
    ModuleDescriptor descriptor{};
    descriptor.sysSync = MOD_SYSSYNC;
    descriptor.sysVersion = MOD_SYSVER;
    descriptor.sysMachine = MOD_MACHINE;
    descriptor.startup = startup;
    descriptor.shutdown = shutdown;
    descriptor.serverDefs = serverDefs;
    return descriptor;
}
