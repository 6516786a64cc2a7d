/*
 * Gives short codes to what a run reports. One table pairs each refusal code with its explanation;
 * the other recognises a module's messages by kind, server and up to two texts. MessageCode walks
 * the second table from the top and returns the code of the first row that fits, or kOtherMessage.
 * Both tables are constant, and the accessors hand out views of them that stay valid throughout
 * the program.
 */
#include "codes.h"

#include <sstream>

namespace orbhost {
namespace {

constexpr CodeEntry kRefusals[] = {
    {code::kReadFailed, "the mesh file could not be read (missing, not a mesh file, or malformed)"},
    {code::kMapMissing, "--map names no texture map of the file"},
    {code::kSelectionInvalid, "the selection names what the file does not hold (an index, a layer, a group)"},
    {code::kNothingSelected, "the selection leaves the command nothing to work on"},
    {code::kServerUnknown, "the module does not serve the command"},
    {code::kOptionInvalid, "an option's value that no file can make valid (--pick-radius, a tool click)"},
    {code::kPanelRefused, "the command's panel or the scenario of the run could not be played"},
    {code::kClickNoHandle, "a tool click found no handle: the tool collected none"},
    {code::kClickOutOfReach, "a tool click found no handle within the pick radius"},
    {code::kOutputRefused, "an output could not be written (it would replace the input, or the write failed)"},
    {code::kPictureFailed, "the picture could not be made"},
    {code::kModuleLoadFailed, "the module could not be loaded"},
    {code::kHostViolation, "the module broke a rule of the host; nothing was written"},
    {code::kNotRun, "the file's child process could not be started"},
    {code::kChildCrashed, "the file's child process ended without a result (a crash)"},
    {code::kStopped, "a signal stopped the run before the file ended, or before it started"},
};

// Server lists are names parted by spaces, which Serves splits again; a comma would become part of
// a name and stop it from matching.
constexpr const char kMeasuring[] = "UV_GetLength UV_GetAngle";
constexpr const char kRotating[] = "UV_RotX UV_RotY";

// The first text "" stands for a value the module formats (a length, an angle).
constexpr MessageEntry kMessages[] = {
    {"no-texture-map", "warning", "no Select UV", nullptr, nullptr, "the mesh has no current texture map"},
    {"module-failed", "error", "err", nullptr, nullptr, "the command could not get memory or a host service"},
    {"out-of-memory", "error", "memErr", nullptr, "UV_Sym_Pol", "the polygons could not be paired for lack of memory"},
    {"need-3-points", "warning", "Need 3 pts or more", nullptr, "UV_SetAlign", "fewer than 3 points are selected"},
    {"need-2-points", "warning", "Need 2 pts or more", nullptr, "UV_XSymmetrize UV_YSymmetrize",
     "fewer than 2 points are selected"},
    {"no-mapped-uv", "warning", "no Mapped UV", nullptr, "UV_SetAlign UV_XSymmetrize UV_YSymmetrize",
     "a point the command starts from has no value in the map (the second text names it)"},
    {"no-direction", "warning", "no Direction", nullptr, "UV_SetAlign UV_RotX UV_RotY",
     "the points that give the direction share one value"},
    {"need-centre-point", "warning", "Need select CenterPnt", nullptr, "UV_Sym_Pol", "no centre point is selected"},
    {"need-2-polygons", "warning", "Need 2 pol or more", nullptr, "UV_Sym_Pol", "fewer than 2 polygons are selected"},
    {"centre-not-mapped", "warning", "not assigned UV, centerPnt", nullptr, "UV_Sym_Pol",
     "the centre point has no value in the map"},
    {"values-copied", "info", "Copied", nullptr, "UV_SetAlign", "the panel's values were put on the clipboard"},
    {"values-not-copied", "info", "ClipBoardErr", nullptr, "UV_SetAlign",
     "the panel's values could not be put on the clipboard"},
    {"measured", "info", "", "Copied", kMeasuring, "the measured value (the first text), put on the clipboard"},
    {"measured-not-copied", "info", "", "ClipBoardErr", kMeasuring,
     "the measured value (the first text); the clipboard could not take it"},
    {"angle", "info", "", nullptr, kRotating, "the angle turned by, in degrees (the first text)"},
};

// A null list means the message can come from any server. Names are compared as whole words, so
// "UV_Rot" does not match the entry "UV_RotX".
bool Serves(const char *servers, const std::string &server) {
    if (servers == nullptr) return true;
    std::istringstream names(servers);
    for (std::string name; names >> name;)
        if (name == server) return true;
    return false;
}

} // namespace

std::span<const CodeEntry> RefusalCodes() { return kRefusals; }
std::span<const MessageEntry> MessageCodes() { return kMessages; }

// For UV_GetAngle with kind "info", first text "45" and second "Copied", the rows of UV_SetAlign
// are passed over and "measured" is returned. With "ClipBoardErr" as second text the next row
// gives "measured-not-copied".
std::string MessageCode(const std::string &server, const std::string &kind, const std::optional<std::string> &first,
                        const std::optional<std::string> &second) {
    for (const MessageEntry &m : kMessages) {
        if (kind != m.kind || !Serves(m.servers, server)) continue;
        const bool value = *m.first == '\0';
        // A row for a formatted value asks only that a first text is present, whatever it says.
        // Other rows need the exact text, and a missing one equals none of them.
        if (value ? !first : first != std::string(m.first)) continue;
        // A row with a null second text ignores what came, so "no-mapped-uv" fits whichever point
        // is named. Where a row has one, a missing second text does not match.
        if (m.second && second != std::string(m.second)) continue;
        return m.code;
    }
    // Reached when no row fits, so a message new to the table still gets a code.
    return kOtherMessage;
}

} // namespace orbhost
