// The frame of a one-shot command: the preamble (host context, current map, the edit and its
// selected-point count, the selected-point list) and the one `done` that ends the edit. A
// command reads as its options, its collection, its arithmetic and its writes; the frame
// keeps the rule that an edit once begun is ended exactly once, discarded unless the command
// ends it otherwise.
#pragma once

#include "frame.h"

class CommandFrame {
public:
    CommandFrame() = default;
    CommandFrame(const CommandFrame &) = delete;
    CommandFrame &operator=(const CommandFrame &) = delete;
    // An edit still open is discarded (code 4), after the list is freed.
    ~CommandFrame() { Discard(); }

    // Host context and current map. False when the activation is over: Status() is then 2
    // (a service missing, nothing shown) or 0 (after the warning "no Select UV").
    bool Prepare(GlobalFunc *global);
    // After Prepare: begins the edit with the selection mode and counts the selected points of
    // the foreground layers. False, Status() 2, when the host gives no edit.
    bool BeginEdit(MeshEditBegin *editBegin, int selectionMode);
    // Prepare, then BeginEdit with selection mode 2: the start of every command that asks for
    // its options while the edit is open.
    bool Begin(GlobalFunc *global, MeshEditBegin *editBegin);

    // What the activation returns once Prepare or BeginEdit gave false; 0 from a begun edit on.
    int Status() const { return status_; }
    const HostContext &Host() const { return host_; }
    const LWMessageFuncs *Message() const { return host_.message; }
    const char *MapName() const { return mapName_; }
    MeshEditOp *Edit() const { return edit_; }
    // The selected points the edit counted.
    int32_t Count() const { return count_; }

    // Selects the current map for pointVGet and the scans' vmapVec (its result is ignored).
    void SelectMap();
    // A list of Count() entries filled by the scan the host build selects. False after the
    // error "err" when it cannot be had; the command then returns with the edit discarded.
    bool CollectPoints();
    // The list and how many points the scan stored; empty before CollectPoints.
    const PointCollector &Points() const { return points_; }

    // Frees the list, then ends the edit with code (0 keeps the writes, 4 discards them).
    // Only the first end of a begun edit reaches the host.
    void End(EDError code);
    void Keep() { End(EDERR_NONE); }
    void Discard() { End(EDERR_USERABORT); }
    // The warning (second line optional), then the edit discarded; gives the status 0.
    int Refuse(const char *first, const char *second = nullptr);
    // The error of a failure inside the module, then the edit discarded; gives the status 0.
    int Fail(const char *text);

private:
    HostContext host_ = {};
    const char *mapName_ = nullptr;
    MeshEditOp *edit_ = nullptr;
    int32_t count_ = 0;
    PointCollector points_ = {nullptr, 0, 0};
    int status_ = AFUNC_BADGLOBAL;
};
