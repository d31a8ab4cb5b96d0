#pragma once
// Every piece of code of a project, compiled when it is packed: a piece that
// does not compile is a project error at the piece's JSON path, so that an
// author sees every such error in one pass instead of one per game start.
#include <string>

#include "precompile.h"
#include "project.h"

namespace quillpack {

// The unit name the runtime gives an event's code when it compiles it:
// "Object.<object>.<event>.<action>" with the event's short name (a
// collision event names the other object), so that errors, traces and
// break points read the same for precompiled games.
std::string EventUnitName(const Project& project, const ObjectDef& object, const EventDef& event);

// Compiles every piece of code; each that does not compile is reported as
// "PATH: line N: message".  With `keep`, the compiled pieces go there (they
// point at the project's texts, which must outlive them).
void CheckCode(const Project& project, ProjectCompiler& compiler, Diagnostics& diag, CompiledCode* keep);

}  // namespace quillpack
