#pragma once
// The surface load: the dead-load ramp, then the oscillating load over it
// with its amplitude ramped (model/run.h loadRampSteps, fullAmplitudeStep);
// or, in place of the harmonic term and its ramps, an oscillating part of
// another shape in time (model/loadshape.h): a history from a file, a Ricker
// pulse, a linear sweep. Each is a pure function of the step, so that every
// band of every thread count that places the load of a step places the same
// bits.
//
// Step n acts at the time n x 1e-5 s, the time at which the harmonic term's
// phase (n x 2 pi 1e-5 x fr) stands; the pulse and the sweep begin at the
// end of the dead load's ramp.

#include "model/run.h"

namespace zapata {

// Surface load of step n (n >= 1): the dead-load ramp, then the ramped
// oscillating force added to the dead load.
float loadValue(int n, float Q0, float Qe, float fr);

// Puts the load of step nt into the strip of a surface row that is zero.
void placeLoad(float *row, const Answers &answers, const Grid &grid, const Settings &settings,
               int nt);

// Steps of the load in one second: the time of step n is n / stepsPerSecond.
inline constexpr double stepsPerSecond = 100000.0;

// The history's stress at the time of step n, linearly interpolated and zero
// outside the history's times. At a time of the table, the stress of the
// table itself: a history written one line per step, with each time the exact
// decimal n / 100000, gives back every value it holds bit for bit.
float historyValue(const LoadHistory &history, int n);

// The Ricker pulse of centre frequency fc (Hz) and peak Qe at step n:
// Qe (1 - 2 a) exp(-a), a = (pi fc (t - t0))^2, centred on the step nearest
// to 1.5 / fc after the end of the ramp, where the pulse has fallen to 1e-8
// of its peak, and zero up to the end of the ramp and from twice as far
// after it.
float pulseValue(float fc, float Qe, int n);

// The linear sweep from f1 (Hz) at the end of the ramp to f2 at step
// ntTotal, amplitude Qe, at step n: Qe sin(2 pi (f1 tau + (f2 - f1) tau^2 /
// (2 T))), tau the time since the end of the ramp and T that of step ntTotal;
// zero up to the end of the ramp, where the sine starts from zero.
float chirpValue(float f1, float f2, float Qe, int n, int ntTotal);

// The oscillating part of step n in the shape of `load` (not the harmonic one).
float shapedValue(const LoadShape &load, float Qe, int n, int ntTotal);

// The surface load of step n with the oscillating part h in place of the
// harmonic term: in the ramp, the ramp's value less h; after it,
// -(h + Q0), the harmonic formula with h for its amplitude times its cosine.
// With h = +0 in the ramp, the ramp's own bits.
float loadWithOscillation(int n, float Q0, float h);

} // namespace zapata
