// Basic types of the Modeler plug-in interface: IDs, the global function, the module
// descriptor and the server table. Our own declarations; the layouts are the ones the host
// reads from a 64-bit Windows DLL (where the host's unsigned long is 32 bits wide).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct st_LWPoint *LWPntID;
typedef struct st_LWPolygon *LWPolID;
typedef uint32_t LWID;
typedef const char *LWError;
typedef void *LWInstance;

#define LWID_(a, b, c, d) ((((uint32_t)(a)) << 24) | (((uint32_t)(b)) << 16) | (((uint32_t)(c)) << 8) | ((uint32_t)(d)))
#define LWVMAP_TXUV LWID_('T', 'X', 'U', 'V') /* 0x54585556 */

// Requests a host service by name. Use mode 0 (transient) everywhere in this module.
typedef void *GlobalFunc(const char *serviceName, int useMode);

// Activation of one server: (version, global, local, serverData) -> status.
typedef int ActivateFunc(int version, GlobalFunc *global, void *local, void *serverData);

typedef struct st_ServerTagInfo {
    const char *string;
    uint32_t tag;
    uint32_t reserved; // padding, always 0
} ServerTagInfo;

typedef struct st_ServerRecord {
    const char *className;
    const char *name;
    ActivateFunc *activate;
    const ServerTagInfo *tagInfo;
} ServerRecord;

typedef struct st_ModuleDescriptor {
    uint32_t sysSync;
    uint32_t sysVersion;
    uint32_t sysMachine;
    uint32_t reserved; // alignment padding, always 0
    void *(*startup)(void);
    void (*shutdown)(void *serverData);
    const ServerRecord *serverDefs;
} ModuleDescriptor;

#define MOD_SYSSYNC 0x04121994u
#define MOD_SYSVER 3u
#define MOD_MACHINE 0x300u

#define SRVTAG_USERNAME 0x10000u
#define SRVTAG_CMDGROUP 0x20000u
#define SRVTAG_ENABLE 0x50000u

#define AFUNC_OK 0
#define AFUNC_BADGLOBAL 2
#define AFUNC_BADLOCAL 3

#ifdef __cplusplus
} // extern "C"

static_assert(sizeof(void *) == 8, "the module is built for 64-bit hosts only");
static_assert(sizeof(ServerTagInfo) == 16 && offsetof(ServerTagInfo, tag) == 8 &&
                  offsetof(ServerTagInfo, reserved) == 12,
              "ServerTagInfo layout");
static_assert(sizeof(ServerRecord) == 32 && offsetof(ServerRecord, name) == 8 &&
                  offsetof(ServerRecord, activate) == 16 && offsetof(ServerRecord, tagInfo) == 24,
              "ServerRecord layout");
static_assert(sizeof(ModuleDescriptor) == 40 && offsetof(ModuleDescriptor, sysVersion) == 4 &&
                  offsetof(ModuleDescriptor, sysMachine) == 8 &&
                  offsetof(ModuleDescriptor, reserved) == 12 &&
                  offsetof(ModuleDescriptor, startup) == 16 &&
                  offsetof(ModuleDescriptor, shutdown) == 24 &&
                  offsetof(ModuleDescriptor, serverDefs) == 32,
              "ModuleDescriptor layout");
#endif
