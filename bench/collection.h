// What the collection's yardsticks share: its samples as the tool finds them, the bytes of the
// arrays the reference algorithm holds at once, and their first write.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/host_api.h"
#include "hostsim/host.h"

namespace bench {

// A sample as the collection finds it: U, V, polygon (null for a shared value), point.
struct Sample {
    float u;
    float v;
    LWPolID polygon;
    LWPntID point;
};

// The samples of a collection in the order the tool finds them: values of their own corner by
// corner, then shared values point by point.
std::vector<Sample> CollectionSamples(const hostsim::Host &host, const hostsim::Mesh &mesh);

// The bytes of the arrays a collection holds at once by the reference algorithm: the polygon
// list, the corner counts, the corners, the samples, the run table, the refs and the handles.
double PrescribedBytes(const hostsim::Mesh &mesh, int64_t samples, int64_t handles);

// Blocks of those bytes from the module's allocator, in the proportions of the reference
// collection, every byte written, then released.
void TouchPrescribed(const hostsim::Mesh &mesh, double bytes);

// std::sort of the samples by U alone, with the comparator of the grouping.
void SortByU(std::vector<Sample> *work);

// Runs one fresh collection in this process (made by orbbench re-run with --orb_fresh_child=
// SHAPE:QUADS) and prints its figures on stdout; the exit status.
int FreshChild(const char *request);

} // namespace bench
