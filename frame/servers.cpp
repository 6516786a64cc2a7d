// What the host reads before any command runs: the descriptor, the server table and the tags.
#include "servers.h"

#if defined(_WIN32)
#define ORB_EXPORT extern "C" __declspec(dllexport)
#else
#define ORB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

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
const char kToolClass[] = "MeshEditTool";
const char kGroup[] = "Orbtools";

// Enabled when points are selected ("spnt") or present ("pnt"); all filed under one group.
const ServerTagInfo kTagsSelectedPoints[] = {
    {"spnt", SRVTAG_ENABLE, 0}, {kGroup, SRVTAG_CMDGROUP, 0}, {nullptr, 0, 0}};
const ServerTagInfo kTagsPoints[] = {
    {"pnt", SRVTAG_ENABLE, 0}, {kGroup, SRVTAG_CMDGROUP, 0}, {nullptr, 0, 0}};
const ServerTagInfo kTagsGroupOnly[] = {{kGroup, SRVTAG_CMDGROUP, 0}, {nullptr, 0, 0}};

void *Startup(void) { return reinterpret_cast<void *>(static_cast<uintptr_t>(4)); }
void Shutdown(void *) {}

} // namespace

// In table order; a server gets its row when its command exists.
const ServerRecord ServerTable[] = {
    {kCommandClass, kNameSetAlign, ActivateSetAlign, kTagsSelectedPoints},
    {kCommandClass, kNameXSymmetrize, ActivateXSymmetrize, kTagsSelectedPoints},
    {kCommandClass, kNameYSymmetrize, ActivateYSymmetrize, kTagsSelectedPoints},
    {kCommandClass, kNameRoundUVValue, ActivateRoundUVValue, kTagsPoints},
    {kToolClass, kNameSymTool, ActivateSymTool, kTagsPoints},
    {kCommandClass, kNameSymPol, ActivateSymPol, kTagsGroupOnly},
    {kCommandClass, kNameGetAngle, ActivateGetAngle, kTagsSelectedPoints},
    {kCommandClass, kNameGetLength, ActivateGetLength, kTagsSelectedPoints},
    {kCommandClass, kNameRotX, ActivateRotX, kTagsSelectedPoints},
    {kCommandClass, kNameRotY, ActivateRotY, kTagsSelectedPoints},
    {nullptr, nullptr, nullptr, nullptr},
};

ORB_EXPORT const ModuleDescriptor _mod_descrip = {
    MOD_SYSSYNC, MOD_SYSVER, MOD_MACHINE, 0, Startup, Shutdown, ServerTable,
};
