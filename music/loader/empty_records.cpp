/*
 * One zero-initialized sample and one zero-initialized instrument, defined once for the whole
 * program.
 */
#include "music/loader/xm_module.h"

XmSample EmptySample = {};
XmInstrument EmptyInstrument = {};
