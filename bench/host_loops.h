// The host's own loops over the selected points, made by the host side alone: what the point
// commands are measured against, since no command can do its work with fewer host calls.
#pragma once

#include <cstdint>

#include "hostsim/host.h"

namespace bench {

// What every point command that writes must do at least: count and scan the selected points,
// read each value and write it back, and commit. Returns the number of points written.
// `classic` scans with pointScan and reads the values from its info records, as the measuring
// and rotation commands must; otherwise the ID scan of the selected points and pointVGet.
int64_t ScanAndWrite(hostsim::Host &host, bool classic = false);

// What a command that only reads must do at least: count the selected points, scan them with
// pointScan, read both coordinates of each value from its info record, and discard the edit.
// Returns the number of values read (their bits, folded, go to `checksum`, so that no read can
// be left out). A `limit` of 0 or more stops the scan once that many values are read, as
// UV_GetAngle stops after three.
int64_t ScanAndRead(hostsim::Host &host, uint32_t *checksum, int64_t limit = -1);

// What a mirror command must do at least: count and ID-scan the selected points, read the value
// of every other one (the sources) and write it to the next (its target), and commit. Half the
// points written, as UV_XSymmetrize and UV_YSymmetrize write them. Returns the points written.
int64_t ScanAndWriteHalf(hostsim::Host &host);

} // namespace bench
