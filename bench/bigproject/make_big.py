#!/usr/bin/env python3
"""Writes a big QSL project: SCRIPTS scripts and OBJECTS objects whose code
names the other resources, for measuring how loading and precompiling scale
with the size of the code.  The game ends in its first step.

Usage: make_big.py OUT.json [SCRIPTS] [OBJECTS]   (defaults 2000 and 2000)
"""
import json
import sys

out = sys.argv[1]
scripts = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
objects = int(sys.argv[3]) if len(sys.argv) > 3 else 2000


def script_code(i):
    lines = ["// script %d" % i, "var total, k, name;", "total = argument0;"]
    for k in range(9):
        other = (i * 7 + k) % scripts
        obj = (i * 13 + k) % objects
        lines += [
            "if (argument1 > %d) {" % k,
            "    total += scr_%d(argument0 - 1, 0) * %d;" % (other, k + 1) if other != i else "    total += %d;" % k,
            "    k = instance_number(obj_%d) + c_white + vk_left;" % obj,
            "    name = string(total) + \"_%d\";" % k,
            "}",
        ]
    lines.append("return total;")
    return "\n".join(lines)


def object_events(i):
    other = (i + 1) % objects
    create = "\n".join([
        "hp = %d;" % (i % 100),
        "speed_x = 0; speed_y = 0;",
        "target = obj_%d;" % other,
        "score_local = scr_%d(1, 0);" % (i % scripts),
    ] + ["value_%d = %d * room_speed + c_red;" % (k, k) for k in range(8)])
    step = "\n".join([
        "if (hp <= 0) instance_destroy();",
        "with (obj_%d) { x += 1; y += 1; }" % other,
    ] + ["if (value_%d > %d) value_%d -= 1; else value_%d = scr_%d(0, 0);" % (k, k, k, k, (i + k) % scripts)
         for k in range(10)])
    return [{"type": "create", "code": create}, {"type": "step", "code": step}]


project = {
    "name": "bigproject",
    "scripts": [{"name": "scr_%d" % i, "code": script_code(i)} for i in range(scripts)],
    "objects": [{"name": "obj_%d" % i, "events": object_events(i)} for i in range(objects)]
               + [{"name": "obj_end", "events": [{"type": "step", "code": "game_end();"}]}],
    "rooms": [{"name": "rm_main", "width": 320, "height": 240, "speed": 30,
               "instances": [{"object": "obj_end", "x": 0, "y": 0}]}],
}
if len(sys.argv) > 4 and sys.argv[4] == "precompile":
    project["precompile"] = True
json.dump(project, open(out, "w"))
