#pragma once
// What the particle files share among themselves and no one else needs.
#include "graphics/particle.h"

// The record in a type slot whether in use or not (particles of a destroyed
// type take what the slot holds), or null outside the table.
ParticleType* ParticleType_Slot(int id);
// One particle's per-step size, colour and alpha.
void Particle_ApplyLooks(Particle* p);
// The same with the particle's type record (its slot) already looked up.
void Particle_ApplyLooksOfType(Particle* p, const ParticleType* t);
void Particle_FreeShapes();
// Forgets the effect systems and types (their tables were emptied).
void Effect_Reset();
