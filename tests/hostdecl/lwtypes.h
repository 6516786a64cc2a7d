// A second declaration of the host's plug-in interface, for tests only: every record, member and
// constant name of host/, with the members in other orders, members no code of ours uses
// between them, and other sizes where the host's documented interface leaves the size open.
// The module, the simulator and the runner built against these (ORBTOOLS_HOST_INCLUDE) must
// behave exactly as built against host/: nothing of ours may depend on where a member lives
// or how long a record is. Records whose size the host fixes keep it, in another order.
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
#define LWVMAP_TXUV LWID_('T', 'X', 'U', 'V')

typedef void *GlobalFunc(const char *serviceName, int useMode);
typedef int ActivateFunc(int version, GlobalFunc *global, void *local, void *serverData);

typedef struct st_ServerTagInfo {
    uint32_t reserved;
    uint32_t tag;
    const char *string;
} ServerTagInfo;

typedef struct st_ServerRecord {
    const ServerTagInfo *tagInfo;
    ActivateFunc *activate;
    const char *name;
    const char *className;
} ServerRecord;

typedef struct st_ModuleDescriptor {
    void *(*startup)(void);
    const ServerRecord *serverDefs;
    uint32_t sysMachine;
    uint32_t reserved;
    void (*shutdown)(void *serverData);
    uint32_t sysVersion;
    uint32_t sysSync;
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
#endif
