#!/usr/bin/env python3
"""Writes the built-in model configurations, resources/models/<model>.configxml.

The documents are product data: one parameter set per machine model, derived here from a small
table of per-family values so that the 18 files stay consistent with each other. Run it after
changing the table and commit the regenerated files:

    scripts/gen-model-configs.py resources/models

The output has the layout the tool's own writer produces (UTF-8 with BOM, standalone
declaration, one element per line, TAB indentation, CR LF). Like the documents shipped with the
first machines, every document carries the short sn-model element (versions, names and model
type only), and the documents of the older families also carry the retired
"physical-acc-limit" element, which readers ignore.
"""

import os
import sys

NAMESPACE = "urn:velmora:re2-configuration"
WRITER_VERSION = "0.1.0"

# Per family: parameter-set version, machine series name, travel class and mechanics.
# xy/z: (motor rpm, amp current A, traj vel mm/s, traj acc mm/s^2, jerk mm/s^3, lead mm/rev,
#        linear counts/mm, rotary counts/rev, homing vel mm/s, joystick normal/rapid mm/s)
FAMILIES = {
    "TR-1": dict(version=(1, 4), series="TR Series", older=True,
                 xy=(3000, 2.5, 120, 600, 12000, 2, 2000, 2000, 8, 10, 40),
                 z=(3000, 2.0, 60, 400, 8000, 1, 2000, 2000, 5, 5, 20),
                 kv=(38.5, 0.008, 18, 0.0005), probe=1),
    "TR-2": dict(version=(1, 7), series="TR Series", older=True,
                 xy=(3500, 3.2, 150, 800, 16000, 5, 2000, 4096, 10, 12, 50),
                 z=(3000, 2.4, 70, 500, 10000, 2, 2000, 4096, 5, 6, 25),
                 kv=(42.0, 0.0075, 20, 0.0004), probe=1),
    "TR-3": dict(version=(2, 1), series="TR Series", older=False,
                 xy=(4000, 4.0, 200, 1000, 24000, 5, 10000, 4096, 12, 15, 60),
                 z=(3500, 3.0, 80, 600, 12000, 2, 10000, 4096, 6, 6, 25),
                 kv=(48.0, 0.006, 22, 0.0003), probe=2),
    "TR-4": dict(version=(2, 3), series="TR Series", older=False,
                 xy=(4000, 5.0, 220, 1100, 26000, 10, 10000, 8192, 15, 18, 70),
                 z=(3500, 3.5, 90, 650, 13000, 2, 10000, 8192, 6, 7, 28),
                 kv=(52.0, 0.0055, 24, 0.0003), probe=2),
    "TR-5": dict(version=(2, 4), series="TR Series", older=False,
                 xy=(4500, 6.5, 250, 1200, 30000, 10, 10000, 8192, 15, 20, 80),
                 z=(4000, 4.0, 100, 700, 14000, 5, 10000, 8192, 8, 8, 30),
                 kv=(55.0, 0.005, 25, 0.00025), probe=2),
    "TR-6": dict(version=(2, 6), series="TR Series", older=False,
                 xy=(4500, 8.0, 300, 1500, 36000, 10, 10000, 8192, 20, 25, 100),
                 z=(4000, 5.0, 100, 800, 16000, 5, 10000, 8192, 8, 8, 30),
                 kv=(60.0, 0.0045, 28, 0.0002), probe=2),
    "KV-1": dict(version=(1, 2), series="KV Series", older=True,
                 xy=(3000, 2.0, 100, 500, 10000, 2, 2000, 2000, 6, 8, 30),
                 z=(3000, 1.8, 50, 350, 7000, 1, 2000, 2000, 4, 4, 15),
                 kv=(35.0, 0.009, 16, 0.0006), probe=1),
    "KV-2": dict(version=(2, 0), series="KV Series", older=False,
                 xy=(3500, 3.0, 160, 900, 20000, 5, 10000, 4096, 10, 12, 50),
                 z=(3000, 2.2, 70, 450, 9000, 2, 10000, 4096, 5, 5, 20),
                 kv=(44.0, 0.007, 20, 0.0004), probe=2),
}

# Model name, model type. The last digit of a TR model is its stage size: 1 small, 2 medium,
# 4 large (longer travel, heavier stage: a little less acceleration, a little more current).
MODELS = [
    ("TR-11", 11), ("TR-12", 12), ("TR-21", 21), ("TR-22", 22), ("TR-24", 24),
    ("TR-31", 31), ("TR-32", 32), ("TR-34", 34), ("TR-41", 41), ("TR-42", 42),
    ("TR-44", 44), ("TR-51", 51), ("TR-52", 52), ("TR-54", 54), ("TR-60", 60),
    ("KV-11", 111), ("KV-21", 121), ("KV-22", 122),
]

SIZE_FACTOR = {"0": (1.0, 1.0), "1": (1.0, 1.0), "2": (0.9, 1.15), "4": (0.8, 1.3)}


def g(value):
    return "%g" % value


def axis_elements(mech, tuning, axis, size, older):
    rpm, amps, vel, acc, jerk, lead, lin_res, rot_res, homing, joy_n, joy_r = mech
    acc_scale, amp_scale = size
    vkp, vki, pkp, pki = tuning
    if axis == "z":
        vkp, pkp = vkp * 1.2, pkp * 1.1
    elements = [
        ("vel-kp", g(round(vkp, 4))),
        ("vel-ki", g(vki)),
        ("pos-kp", g(round(pkp, 4))),
        ("pos-ki", g(pki)),
        ("dff", "0"),
        ("vff", "1"),
        ("aff", g(0.00015 if axis == "z" else 0.0002)),
        ("vel-settle-il", g(500 if axis != "z" else 400)),
        ("vel-il", g(2000 if axis != "z" else 1500)),
        ("pos-settle-il", g(50)),
        ("pos-il", g(200)),
        ("following-err-window", "%d" % (lin_res * 2)),
        ("vel-lpf", "%d" % (800 if axis != "z" else 600)),
        ("settle-count-window", "%d" % (5 if lin_res == 10000 else 2)),
        ("settle-cycle-window", "10"),
        ("pwm-duty-offset", g(1.5 if axis == "z" else 0)),
        ("pwm-duty-max", "95"),
        ("pwm-duty-min", "5"),
        ("motor-max-speed", g(rpm)),
        ("amplifier-max-current", g(round(amps * amp_scale, 3))),
    ]
    if older:
        elements.append(("physical-acc-limit", g(round(acc * acc_scale * 2))))
    elements += [
        ("traj-vel", g(vel)),
        ("traj-acc-dec", g(round(acc * acc_scale))),
        ("traj-jerk", g(round(jerk * acc_scale))),
        ("traj-jerk-fast", g(round(jerk * acc_scale * 2))),
        ("me-lead", g(lead)),
        ("linear-resolution", "%d" % lin_res),
        ("rotary-resolution", "%d" % rot_res),
        ("swap-linear-direction", "1" if axis == "y" else "0"),
        ("swap-rotary-direction", "0"),
        ("swap-motor-direction", "1" if axis == "z" else "0"),
        ("lin-pos-margin", g(1 if axis != "z" else 0.5)),
        ("lin-neg-margin", g(1 if axis != "z" else 0.5)),
        ("over-current-time", "%d" % (1500 if axis != "z" else 1000)),
        ("sync-err-window", "%d" % (lin_res // 20)),
        ("homing-vel", g(homing)),
        ("joystick-vel-normal", g(joy_n)),
        ("joystick-vel-rapid", g(joy_r)),
    ]
    return elements


def document(model, model_type):
    family = FAMILIES[model[:4]]
    size = SIZE_FACTOR[model[-1]]
    lines = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
             '<re2-configuration version="1.0" xmlns="%s">' % NAMESPACE,
             "\t<quorin-version>%s</quorin-version>" % WRITER_VERSION,
             "\t<sn-model>",
             "\t\t<parameter-set-version-major>%d</parameter-set-version-major>" % family["version"][0],
             "\t\t<parameter-set-version-minor>%d</parameter-set-version-minor>" % family["version"][1],
             "\t\t<machine-name>%s</machine-name>" % family["series"],
             "\t\t<model-name>%s</model-name>" % model,
             "\t\t<model-type>%d</model-type>" % model_type,
             "\t</sn-model>"]
    for axis in "xyz":
        mech = family["z"] if axis == "z" else family["xy"]
        lines.append("\t<%s-axis>" % axis)
        for name, text in axis_elements(mech, family["kv"], axis, size, family["older"]):
            lines.append("\t\t<%s>%s</%s>" % (name, text, name))
        lines.append("\t</%s-axis>" % axis)
    tp20 = ("5", "0.002", "0.012")
    tp200 = ("3", "0.004", "0.02")
    lines += ["\t<machine>",
              "\t\t<snapshot-capture-delay>%s</snapshot-capture-delay>" % g(0.05 if family["older"] else 0.03),
              "\t</machine>",
              "\t<touch-probe>",
              "\t\t<type>%d</type>" % family["probe"]]
    for name, values in (("tp20", tp20), ("tp200", tp200)):
        lines.append("\t\t<%s>" % name)
        for element, text in zip(("debounce-speed-thresh", "debounce-time-fast",
                                  "debounce-time-slow"), values):
            lines.append("\t\t\t<%s>%s</%s>" % (element, text, element))
        lines.append("\t\t</%s>" % name)
    lines += ["\t</touch-probe>", "</re2-configuration>"]
    return b"\xef\xbb\xbf" + ("\r\n".join(lines) + "\r\n").encode("utf-8")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/models"
    os.makedirs(folder, exist_ok=True)
    for model, model_type in MODELS:
        with open(os.path.join(folder, model + ".configxml"), "wb") as out:
            out.write(document(model, model_type))


if __name__ == "__main__":
    main()
