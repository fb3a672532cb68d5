// The intro's clock: what is heard, not what has been mixed.
#pragma once

// The intro's clock, in seconds: the device's play position while the music
// plays, otherwise counterTime; clockOffset is taken off either.
float IntroClock();
extern bool musicPlaying;   // true at program start; cleared when the music cannot or must not play
extern float clockOffset;   // seconds
extern float counterTime;   // seconds, written while the music is off
