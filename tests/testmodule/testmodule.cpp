// A test-only module: commands that misbehave towards the host on purpose, so that each host
// check is seen to fire, and commands that exercise the panel and clipboard services end to
// end. It is never shipped.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "frame/host_api.h"
#include "frame/host_rows.h"
#include "platform/win32.h"

#if defined(_WIN32)
// The extern "C" does more than stop name mangling: a const object at namespace scope is otherwise
// internal to its file and could not be exported.
#define TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct Services {
    LWMessageFuncs *message;
    MeshEditOp *edit;
};

// The message services and an edit of mode 2; edit null when the host gave none.
Services Begin(GlobalFunc *global, void *local) {
    // Neither pointer is tested here, and local is cast unchecked: a command that calls this must
    // be run with an LWModCommand.
    Services s;
    s.message = static_cast<LWMessageFuncs *>(global(LWMESSAGEFUNCS_GLOBAL, 0));
    s.edit = static_cast<LWModCommand *>(local)->editBegin(0, 0, 2);
    return s;
}

// Scan callback: data is the address of AnyPoint's local variable, and the nonzero return ends the
// scan at the first point.
EDError FirstPoint(void *data, LWPntID point) {
    *static_cast<LWPntID *>(data) = point;
    return 1; // enough
}

// Stays null when the foreground holds no point. The commands that aim at another check than the
// point's therefore need a mesh with at least one foreground point.
LWPntID AnyPoint(MeshEditOp *edit) {
    LWPntID point = nullptr;
    edit->idPointScan(edit->state, FirstPoint, &point, OPLYR_FG, 0);
    return point;
}

// Both values are finite and exact in float, so a write that uses them is wrong only in its other
// arguments.
const float kUV[2] = {0.25f, 0.75f};

int DoubleDone(int, GlobalFunc *global, void *local, void *) {
    Services s = Begin(global, local);
    s.edit->done(s.edit->state, 0, 0);
    s.edit->done(s.edit->state, 0, 0);
    return 0;
}

// The write itself is well formed if the mesh has a "Texture" map, which leaves the missing done
// as the only misuse.
int OpenEdit(int, GlobalFunc *global, void *local, void *) {
    Services s = Begin(global, local);
    s.edit->pntVMap(s.edit->state, AnyPoint(s.edit), LWVMAP_TXUV, "Texture", 2, kUV);
    return 0; // no done: the host must discard the write
}

int UnknownHandle(int, GlobalFunc *global, void *local, void *) {
    Services s = Begin(global, local);
    // Lends only its address: a non-null, aligned pointer that the host never issued. The host has
    // to look it up, not read through it.
    int local1 = 0;
    LWPntID bogusPoint = reinterpret_cast<LWPntID>(&local1);
    LWPolID bogusPolygon = reinterpret_cast<LWPolID>(&local1);
    s.edit->pointVSet(s.edit->state, nullptr, LWVMAP_TXUV, "Texture");
    s.edit->pntVMap(s.edit->state, bogusPoint, LWVMAP_TXUV, "Texture", 2, kUV);
    s.edit->polyInfo(s.edit->state, bogusPolygon);
    // A point ID passed where a polygon ID belongs is no polygon either.
    s.edit->polyFlags(s.edit->state, reinterpret_cast<LWPolID>(AnyPoint(s.edit)));
    // The edit is still closed properly, so the bad handles are all there is to report.
    s.edit->done(s.edit->state, 0, 0);
    return 0;
}

int NonFinite(int, GlobalFunc *global, void *local, void *) {
    Services s = Begin(global, local);
    // Only U is bad. A check that looked at the last component alone would let the pair through.
    const float bad[2] = {NAN, 0.5f};
    s.edit->pntVMap(s.edit->state, AnyPoint(s.edit), LWVMAP_TXUV, "Texture", 2, bad);
    s.edit->done(s.edit->state, 0, 0);
    return 0;
}

int MissingMap(int, GlobalFunc *global, void *local, void *) {
    Services s = Begin(global, local);
    s.edit->pntVMap(s.edit->state, AnyPoint(s.edit), LWVMAP_TXUV, "NoSuchMap", 2, kUV);
    s.edit->done(s.edit->state, 0, 0);
    return 0;
}

// Each call has one thing wrong, so the two checks are seen to fire separately.
int TypeAndDimension(int, GlobalFunc *global, void *local, void *) {
    Services s = Begin(global, local);
    LWPntID point = AnyPoint(s.edit);
    // kUV holds two floats, so the host has to refuse dimension 3 before it copies the values.
    s.edit->pntVMap(s.edit->state, point, LWVMAP_TXUV, "Texture", 3, kUV);
    s.edit->pntVMap(s.edit->state, point, LWID_('W', 'G', 'H', 'T'), "Texture", 2, kUV);
    s.edit->done(s.edit->state, 0, 0);
    return 0;
}

int AfterDone(int, GlobalFunc *global, void *local, void *) {
    Services s = Begin(global, local);
    s.edit->done(s.edit->state, 4, 0);
    // A query, not a write: the host must check for an ended edit on reading calls too.
    s.edit->pointCount(s.edit->state, OPLYR_FG, 1);
    return 0;
}

int ReadBeforeVSet(int, GlobalFunc *global, void *local, void *) {
    Services s = Begin(global, local);
    // Left unset and never read, because no pointVSet has chosen a map for pointVGet to read from.
    float uv[2];
    s.edit->pointVGet(s.edit->state, AnyPoint(s.edit), uv);
    s.edit->done(s.edit->state, 4, 0);
    return 0;
}

// Three bad handles in turn: a panel that was never created, a copied control, and a control whose
// panel is gone.
int UnknownPanel(int, GlobalFunc *global, void *, void *) {
    auto *panels = static_cast<LWPanelFuncs *>(global(LWPANELFUNCS_GLOBAL, 0));
    int x = 5;
    // x serves twice, its address as the false panel and again as the value to set.
    panels->set(reinterpret_cast<LWPanelID>(&x), PAN_X, &x);
    LWPanelID panel = panels->create("Probe", nullptr);
    LWPanControlDesc desc;
    desc.type = DESC_FLOAT;
    LWControl *control = panels->addControl(panel, "FloatControl", &desc, "f");
    // The copy carries working function pointers, so its draw does reach the host; only its
    // address tells it from the real control.
    LWControl copy = *control; // a look-alike the host never gave out
    copy.draw(&copy, DR_GHOST);
    panels->destroy(panel);
    // Reads the draw pointer out of the control itself, so the host has to keep that record
    // readable after destroy.
    control->draw(control, DR_RENDER); // after its panel was destroyed
    return 0;
}

int LeakBlock(int, GlobalFunc *, void *, void *) {
    GlobalAlloc(GHND, 16); // neither freed nor handed to the clipboard
    return 0;
}

// The returned ID is dropped, so nothing in the module can destroy this panel later.
int PanelLeft(int, GlobalFunc *global, void *, void *) {
    auto *panels = static_cast<LWPanelFuncs *>(global(LWPANELFUNCS_GLOBAL, 0));
    panels->create("Forgotten", nullptr);
    return 0;
}

int Crash(int, GlobalFunc *, void *, void *) {
    // The volatile target makes the store a side effect that the compiler has to keep.
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

// What a module's failed assertion or a C++ runtime's uncaught exception comes to.
int Abort(int, GlobalFunc *, void *, void *) { abort(); }

} // namespace

// Panel and clipboard commands, in testmodule_panel.inc.
#include "testmodule_panel.inc"

namespace {

// One tag list shared by every row. With constinit it is built at compile time, so it is complete
// before any code of the module runs.
constinit const ServerTagInfo kTags[] = {MakeServerTag("Tests", SRVTAG_CMDGROUP), EndServerTags()};
const char kCommand[] = "CommandSequence";

// A non-null token with nothing behind it, since null would by the plugin convention report a
// failed startup. Shutdown has nothing to release.
void *Startup(void) { return reinterpret_cast<void *>(static_cast<uintptr_t>(1)); }
void Shutdown(void *) {}

// A new command needs a row above EndServerRecords, which closes the list. TestPanel and
// TestClipboard come from the .inc file, so its include has to stay ahead of this table.
constinit const ServerRecord kServers[] = {
    MakeServerRecord(kCommand, "Bad_DoubleDone", DoubleDone, kTags),
    MakeServerRecord(kCommand, "Bad_OpenEdit", OpenEdit, kTags),
    MakeServerRecord(kCommand, "Bad_UnknownHandle", UnknownHandle, kTags),
    MakeServerRecord(kCommand, "Bad_NonFinite", NonFinite, kTags),
    MakeServerRecord(kCommand, "Bad_MissingMap", MissingMap, kTags),
    MakeServerRecord(kCommand, "Bad_TypeAndDimension", TypeAndDimension, kTags),
    MakeServerRecord(kCommand, "Bad_AfterDone", AfterDone, kTags),
    MakeServerRecord(kCommand, "Bad_ReadBeforeVSet", ReadBeforeVSet, kTags),
    MakeServerRecord(kCommand, "Bad_UnknownPanel", UnknownPanel, kTags),
    MakeServerRecord(kCommand, "Bad_LeakBlock", LeakBlock, kTags),
    MakeServerRecord(kCommand, "Bad_PanelLeft", PanelLeft, kTags),
    MakeServerRecord(kCommand, "Bad_Crash", Crash, kTags),
    MakeServerRecord(kCommand, "Bad_Abort", Abort, kTags),
    MakeServerRecord(kCommand, "Test_Panel", TestPanel, kTags),
    MakeServerRecord(kCommand, "Test_Clipboard", TestClipboard, kTags),
    EndServerRecords(),
};

} // namespace

TEST_EXPORT constinit const ModuleDescriptor _mod_descrip = MakeModuleDescriptor(Startup, Shutdown, kServers);
