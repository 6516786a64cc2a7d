// The preamble every command runs before it edits, and the end of its edit.
#include "command_frame.h"

// Carries a command from host lookup to the end of its edit. Prepare stores the message functions
// and map name the later steps use, BeginEdit opens the edit that SelectMap and CollectPoints
// dereference, and Refuse and Fail report before they discard.
bool CommandFrame::Prepare(GlobalFunc *global) {
    status_ = AFUNC_BADGLOBAL;
    if (GetHostContext(global, &host_) != 0) return false;
    status_ = AFUNC_OK;
    mapName_ = GetSelectedUVMap(&host_);
    return mapName_ != nullptr;
}

bool CommandFrame::BeginEdit(MeshEditBegin *editBegin, int selectionMode) {
    edit_ = editBegin(0, 0, selectionMode);
    if (edit_ == nullptr) {
        status_ = AFUNC_BADGLOBAL;
        return false;
    }
    status_ = AFUNC_OK;
    count_ = edit_->pointCount(edit_->state, OPLYR_FG, EDCOUNT_SELECT);
    return true;
}

bool CommandFrame::Begin(GlobalFunc *global, MeshEditBegin *editBegin) {
    // When Prepare fails, the short circuit leaves edit_ null, so the destructor has no edit to
    // end.
    return Prepare(global) && BeginEdit(editBegin, EDSELM_COMMAND);
}

void CommandFrame::SelectMap() { edit_->pointVSet(edit_->state, nullptr, LWVMAP_TXUV, mapName_); }

bool CommandFrame::CollectPoints() {
    points_.entries = NewPointList(host_.message, count_);
    if (points_.entries == nullptr) return false;
    points_.count = 0;
    points_.capacity = count_;
    CollectSelectedPoints(edit_, &host_, &points_);
    return true;
}

void CommandFrame::End(EDError code) {
    FreePointList(points_.entries);
    // Emptied so that a second End, such as the destructor's after Keep, does not pass the freed
    // list again.
    points_ = {nullptr, 0, 0};
    if (edit_ == nullptr) return;
    MeshEditOp *edit = edit_;
    // Cleared before done, so any later End stops at the null check.
    edit_ = nullptr;
    edit->done(edit->state, code, EDSELM_DONE);
}

int CommandFrame::Refuse(const char *first, const char *second) {
    host_.message->warning(first, second);
    Discard();
    return AFUNC_OK;
}

int CommandFrame::Fail(const char *text) {
    host_.message->error(text, nullptr);
    Discard();
    return AFUNC_OK;
}
