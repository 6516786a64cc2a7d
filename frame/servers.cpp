// What the host reads before any command runs: the descriptor, the server table and the tags.
#include "servers.h"

#include "host_rows.h"

#if defined(_WIN32)
// C linkage keeps the exported name unmangled, so the host can look it up by its plain spelling.
// It also gives a const object external linkage, which C++ would otherwise deny it at namespace
// scope.
#define ORB_EXPORT extern "C" __declspec(dllexport)
#else
#define ORB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// These const arrays are visible to other units only because servers.h, included above, declares
// them extern first. Changing a string changes the name the host registers as well as any panel
// title taken from it.
const char kNameSetAlign[] = "UV_SetAlign";
const char kNameXSymmetrize[] = "UV_XSymmetrize";
const char kNameYSymmetrize[] = "UV_YSymmetrize";
const char kNameRoundUVValue[] = "RoundUVValue";
const char kNameSymTool[] = "UV_Sym_Tool";
const char kNameSymPol[] = "UV_Sym_Pol";
const char kNameGetAngle[] = "UV_GetAngle";
const char kNameGetLength[] = "UV_GetLength";
const char kNameRotX[] = "UV_RotX";
const char kNameRotY[] = "UV_RotY";

namespace {

const char kCommandClass[] = "CommandSequence";
// The class decides how the host runs a server: a tool stays active and interactive, while a
// command runs once.
const char kToolClass[] = "MeshEditTool";
const char kGroup[] = "Orbtools";

// Enabled when points are selected ("spnt") or present ("pnt"); all filed under one group.
constinit const ServerTagInfo kTagsSelectedPoints[] = {MakeServerTag("spnt", SRVTAG_ENABLE),
                                                       MakeServerTag(kGroup, SRVTAG_CMDGROUP), EndServerTags()};
constinit const ServerTagInfo kTagsPoints[] = {MakeServerTag("pnt", SRVTAG_ENABLE),
                                               MakeServerTag(kGroup, SRVTAG_CMDGROUP), EndServerTags()};
// With no enable tag, the server that uses this list is not tied to points being present or
// selected.
constinit const ServerTagInfo kTagsGroupOnly[] = {MakeServerTag(kGroup, SRVTAG_CMDGROUP), EndServerTags()};

// The host takes a null result as a failed startup, so a nonnull token is returned. No object
// stands behind it and nothing is allocated, which is why Shutdown ignores its argument and has
// nothing to release.
void *Startup(void) { return reinterpret_cast<void *>(static_cast<uintptr_t>(4)); }
void Shutdown(void *) {}

} // namespace

// In table order; a server gets its row when its command exists.
constinit const ServerRecord ServerTable[] = {
    MakeServerRecord(kCommandClass, kNameSetAlign, ActivateSetAlign, kTagsSelectedPoints),
    MakeServerRecord(kCommandClass, kNameXSymmetrize, ActivateXSymmetrize, kTagsSelectedPoints),
    MakeServerRecord(kCommandClass, kNameYSymmetrize, ActivateYSymmetrize, kTagsSelectedPoints),
    MakeServerRecord(kCommandClass, kNameRoundUVValue, ActivateRoundUVValue, kTagsPoints),
    MakeServerRecord(kToolClass, kNameSymTool, ActivateSymTool, kTagsPoints),
    MakeServerRecord(kCommandClass, kNameSymPol, ActivateSymPol, kTagsGroupOnly),
    MakeServerRecord(kCommandClass, kNameGetAngle, ActivateGetAngle, kTagsSelectedPoints),
    MakeServerRecord(kCommandClass, kNameGetLength, ActivateGetLength, kTagsSelectedPoints),
    MakeServerRecord(kCommandClass, kNameRotX, ActivateRotX, kTagsSelectedPoints),
    MakeServerRecord(kCommandClass, kNameRotY, ActivateRotY, kTagsSelectedPoints),
    EndServerRecords(),
};

// The host reaches everything else through this record. constinit makes the build fail if the
// descriptor ever needs code to run at load time to fill it.
ORB_EXPORT constinit const ModuleDescriptor _mod_descrip = MakeModuleDescriptor(Startup, Shutdown, ServerTable);
