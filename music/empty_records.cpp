/*
 * Zeroed records used in place of a missing sample or instrument.
 */
#include "xm_module.h"

XmSample EmptySample = {};
XmInstrument EmptyInstrument = {};
