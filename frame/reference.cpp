/*
 * Defines the module's algorithm switch, zero at start: fast paths by default.
 */
#include "reference.h"

#ifdef ORB_REFERENCE_SWITCH
int orbReferenceAlgorithms = 0;
#endif
