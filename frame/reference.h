// Where the module departs from the reference algorithms for speed (an index of the corners for
// APPLY, a list of the changed handles for the write-back, hashed positions for polygon
// matching), test and benchmark builds can switch back to the reference ones, so that both run
// side by side and can be compared result for result. The release module has no switch: it
// always runs the fast paths.
#pragma once

#ifdef ORB_REFERENCE_SWITCH
// Nonzero: the reference algorithms. Module-global, read at every use.
extern int orbReferenceAlgorithms;
inline bool UseReferenceAlgorithms() { return orbReferenceAlgorithms != 0; }
#else
constexpr bool UseReferenceAlgorithms() { return false; }
#endif
