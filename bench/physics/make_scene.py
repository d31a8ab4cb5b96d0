#!/usr/bin/env python3
"""Writes the physics benchmark's box sprite (16 x 16 pixels) and the QSL
project with BOXES boxes.

    make_scene.py OUTPUT_FOLDER BOXES

The box is drawn with the demo's own drawing code (examples/demo/make_art.py).
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "demo"))
import make_art  # noqa: E402

# The runtime's world advances 1 / room speed seconds a room step, and the
# room runs at a speed it never reaches so that frames are not held back.
# LÖVE steps 1/60 s with gravity 10 m/s^2; the same trajectories with steps
# of 1 / ROOM_SPEED s need the gravity scaled by (ROOM_SPEED / 60)^2.
ROOM_SPEED = 1000000
GRAVITY = 10.0 * (ROOM_SPEED / 60.0) ** 2


# LÖVE's fixtures and bodies: no restitution and no damping (the project
# format's defaults are 0.1 each), friction 0.5.
MATERIAL = {"enabled": True, "shape": 1, "friction": 0.5, "restitution": 0, "linear_damping": 0,
            "angular_damping": 0}


def box():
    c = make_art.Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            edge = x in (0, 15) or y in (0, 15)
            c.put(x, y, (60, 60, 90, 255) if edge else (200, 160, 90, 255))
    return c


def project(boxes):
    box_points = [[-8, -8], [8, -8], [8, 8], [-8, 8]]
    return {
        "name": "physics",
        "options": {"constants": {"BOXES": str(boxes), "WARMUP_STEPS": "20", "MEASURED_STEPS": "100"}},
        "sprites": [{"name": "spr_box", "frames": ["box.png"], "origin": [8, 8]}],
        "objects": [
            {"name": "obj_floor", "sprite": "spr_box", "visible": False,
             "physics": dict(MATERIAL, density=0, points=[[-400, -10], [400, -10], [400, 10], [-400, 10]])},
            {"name": "obj_box", "sprite": "spr_box",
             "physics": dict(MATERIAL, density=1, points=box_points),
             "events": [{"type": "create", "code": "hits = 0;"},
                        {"type": "collision", "with": "obj_box", "code": "hits += 1;"},
                        {"type": "collision", "with": "obj_floor", "code": "hits += 1;"}]},
            {"name": "obj_bench", "events": [
                {"type": "create", "code":
                    "steps = 0; started = 0;\n"
                    "physics_world_gravity(0, %r);\n"
                    "for (i = 0; i < BOXES; i += 1)\n"
                    "    instance_create(40 + (i mod 40) * 18, 560 - (i div 40) * 18, obj_box);\n" % GRAVITY},
                {"type": "step", "code":
                    "steps += 1;\n"
                    "if (steps == WARMUP_STEPS) started = current_time;\n"
                    "if (steps == WARMUP_STEPS + MEASURED_STEPS) {\n"
                    "    show_debug_message(\"physics \" + string(BOXES) + \" sps \" +"
                    " string(MEASURED_STEPS * 1000 / max(1, current_time - started)));\n"
                    "    game_end();\n"
                    "}\n"}]}],
        "rooms": [{"name": "rm_bench", "width": 800, "height": 600, "speed": ROOM_SPEED, "colour": 4202528,
                   "physics": {"enabled": True, "gravity_x": 0, "gravity_y": 10, "pixel_to_metre": 0.03125},
                   "instances": [{"object": "obj_bench", "x": 0, "y": 0},
                                 {"object": "obj_floor", "x": 400, "y": 590}]}],
    }


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_scene.py OUTPUT_FOLDER BOXES")
    folder, boxes = sys.argv[1], int(sys.argv[2])
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "box.png"), "wb") as f:
        f.write(box().png())
    with open(os.path.join(folder, "physics_%d.json" % boxes), "w") as f:
        json.dump(project(boxes), f, indent=1)


if __name__ == "__main__":
    main()
