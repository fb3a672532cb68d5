/*
 * Defines the fixed voice pool, zeroed at static initialization.
 */
#include "voice.h"

XmVoice VoicePool[kVoicePoolSize] = {};
