/*
 * Defines the shared voice pool; channel i drives VoicePool[i].
 */
#include "music/engine/voice.h"

XmVoice VoicePool[kVoicePoolSize] = {};
