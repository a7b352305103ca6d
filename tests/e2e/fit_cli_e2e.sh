#!/usr/bin/env bash
# woofcalc fit as a script uses it: impedance files written here from known parameters (free air,
# two added masses, a closed box), text and JSON results that a JSON parser reads and whose
# intervals hold the truth, and the exit statuses of bad files, bad usage and a failed fit.
#
# Usage: fit_cli_e2e.sh <woofcalc binary> [<directory of the built binaries>]
set -u
BIN="${1:?usage: fit_cli_e2e.sh <woofcalc>}"
PY=/usr/bin/python3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
export HOME=$WORK XDG_STATE_HOME=$WORK/state
STEP=start
fail() { echo "FAIL [$STEP]: $*" >&2; exit 1; }

STEP="curves"
# RE 6.2, fS 72 Hz, QMS 3, QES 0.6, LE 0.25 mH, MMS 12 g, SD 50 cm2; 1 % and 0.5 degree noise.
"$PY" - <<'PY' || fail "cannot write the curves"
import cmath, math, random
def z(f, mr=0.0, a=0.0):
    x = f / 72; w = 2 * math.pi * f
    return 6.2 + 1j * w * 0.25e-3 + 6.2 * 3 / 0.6 / (1 + 1j * 3 * (x * (1 + mr) - (1 + a) / x))
def write(name, mr=0.0, a=0.0, seed=1, sep=" ", comma=False):
    rnd = random.Random(seed)
    with open(name, "w") as o:
        o.write("* synthetic driver\nFreq(Hz)%sMag(ohm)%sPhase(deg)\n" % (sep, sep))
        for i in range(400):
            f = 10 * 2000 ** (i / 399)
            v = z(f, mr, a)
            m = abs(v) * (1 + 0.01 * rnd.gauss(0, 1))
            p = math.degrees(cmath.phase(v)) + 0.5 * rnd.gauss(0, 1)
            row = sep.join("%.6f" % n for n in (f, m, p))
            o.write((row.replace(".", ",") if comma else row) + "\n")
write("free.zma")
write("m8.zma", 8.017 / 12, seed=2, sep="\t")
write("m15.zma", 15 / 12, seed=3, sep=";", comma=True)
write("box.zma", a=1.5, seed=4, sep=",")
with open("flat.zma", "w") as o:
    for i in range(100): o.write("%d 6.0 0\n" % (10 + i))
PY

STEP="help"
"$BIN" fit --help >out.txt 2>err.txt || fail "fit --help failed"
grep -q '^usage: woofcalc fit' out.txt && [[ ! -s err.txt ]] || fail "no usage on stdout"
"$BIN" --help | grep -q '^  fit ' || fail "woofcalc --help does not list fit"

STEP="text"
"$BIN" fit free.zma >out.txt 2>err.txt || fail "status $?: $(cat err.txt)"
grep -q '^  fS  *72\.0[0-9]* Hz  *7[12]\.[0-9]* to 72\.[0-9]*$' out.txt || fail "$(cat out.txt)"
grep -q 'The model follows the data' out.txt || fail "no verdict: $(cat out.txt)"

STEP="json, two masses"
"$BIN" fit free.zma --mass 8.017g m8.zma --mass 0.015kg m15.zma --sd 50cm2 --format json \
  -o fit.json 2>err.txt || fail "status $?: $(cat err.txt)"
"$PY" - <<'PY' || fail "the JSON does not hold the truth"
import json
j = json.load(open("fit.json"))
p = j["parameters"]
truth = {"fS": 72, "QMS": 3, "QES": 0.6, "RE": 6.2, "LE": 0.25e-3, "MMS": 0.012}
for k, v in truth.items():
    assert p[k]["low"] <= v <= p[k]["high"], (k, p[k])
    assert abs(p[k]["value"] - v) < 0.02 * v, (k, p[k])
assert p["MMS"]["unit"] == "kg" and p["SD"]["unit"] == "m^2" and p["SD"]["value"] == 0.005
for k in ("VAS", "CMS", "RMS", "Bl", "QTS", "SNS"):
    assert p[k]["low"] < p[k]["value"] < p[k]["high"], k
assert [c["file"] for c in j["curves"]] == ["free.zma", "m8.zma", "m15.zma"]
assert all(0.01 < c["rms"] < 0.02 and c["max"] > c["rms"] for c in j["curves"]), j["curves"]
assert j["model"] == {"coil": "le", "creep": False, "RE": "fitted"} and j["follows"] is True
PY

STEP="json, box"
"$BIN" fit free.zma --box 10l box.zma --re 6.2 --coil lossy --format json >box.json 2>err.txt ||
  fail "status $?: $(cat err.txt)"
"$PY" -c '
import json
j = json.load(open("box.json"))
v = j["parameters"]["VAS"]
assert v["low"] <= 0.015 <= v["high"], v
assert j["parameters"]["RE"] == {"value": 6.2, "low": 6.2, "high": 6.2, "unit": "ohm", "given": True}
assert j["model"]["coil"] == "lossy"' || fail "$(cat box.json)"

STEP="box as built"
# The program's own impedance of a vented design (QL 7, QA 30, QP 50) as a .zma file, then the
# box fitted from a system that still holds the drawn box (fB 10 % off, the default losses).
built="--no-session --set system.A.box.kind=2 --set system.A.box.fB=31 --set system.A.box.QLS=7
       --set system.A.box.QAS=30 --set system.A.box.QPS=50"
# shellcheck disable=SC2086  # the options are split on purpose
"$BIN" plot impedance $built -o mag.csv && "$BIN" plot imp-phase $built -o phase.csv ||
  fail "cannot draw the in-box curve"
"$PY" -c '
import csv
m = list(csv.reader(open("mag.csv")))[1:]
p = list(csv.reader(open("phase.csv")))[1:]
with open("built.zma", "w") as o:
    o.write("* the vented box as built\n")
    for (f, z), (_, ph) in zip(m, p): o.write("%s %s %s\n" % (f, z, ph))' || fail "cannot join"
"$BIN" fit --in-box A built.zma --no-session --set system.A.box.kind=2 --set system.A.box.fB=34 \
  --format json >inbox.json 2>err.txt || fail "status $?: $(cat err.txt)"
"$PY" -c '
import json
j = json.load(open("inbox.json"))
p = j["parameters"]
assert j["model"]["box"] == "vented" and j["model"]["system"] == "A", j["model"]
assert abs(p["fB"]["value"] - 31) < 0.01 and p["fB"]["unit"] == "Hz", p["fB"]
assert abs(p["QLS"]["value"] - 7) < 0.7, p["QLS"]
for k in ("VB", "QAS", "QPS"): assert k in p, k
assert j["curves"][0]["file"] == "built.zma" and j["curves"][0]["rms"] < 1e-3, j["curves"]' ||
  fail "$(cat inbox.json)"
"$BIN" fit --in-box A built.zma --no-session >inbox.txt 2>err.txt || fail "text: $(cat err.txt)"
grep -q "^Box of system A (passive radiator) fitted to built.zma" inbox.txt || fail "$(cat inbox.txt)"

STEP="bad files and usage"
printf '* h\n10 6 0\n20 7 0\n15 8 0\n' >fall.zma
while IFS='|' read -r status args message; do
  # shellcheck disable=SC2086  # the arguments are split on purpose
  "$BIN" fit $args >out.txt 2>err.txt
  rc=$?
  ((rc == status)) || fail "'$args' gave status $rc, not $status"
  [[ $(head -1 err.txt) == "woofcalc fit: $message" ]] || fail "'$args': $(head -1 err.txt)"
  [[ ! -s out.txt ]] || fail "'$args' wrote to stdout"
done <<'CASES'
2|fall.zma|fall.zma: line 4: frequencies must rise
2|missing.zma|missing.zma: No such file or directory
2||the file of the driver in free air is missing
2|free.zma --coil le2|unknown coil model 'le2': le, l2r2 or lossy
2|free.zma --mass 8x m8.zma|bad mass '8x': e.g. 8.017g or 0.008kg
2|free.zma --mass 8g|--mass 8g needs the file after it
2|free.zma --box 10l box.zma --mass 8g m8.zma|give added masses (--mass) or one box (--box), not both
2|free.zma --range 200:100|bad range '200:100': FMIN:FMAX in Hz, e.g. 10:2000
2|free.zma --format csv|unknown format 'csv': text or json
1|flat.zma|the fit failed: flat.zma: no resonance peak lies within the fitted range (|Z| must rise and fall again)
2|--in-box E free.zma --no-session|bad system 'E': one letter, A to D
2|--in-box A --no-session|the file of the driver in its box is missing
2|--in-box A free.zma --coil l2r2|--in-box takes the driver of the system: no --mass, --box, --re, --coil, --creep, --sd or --range
2|free.zma --no-session|--session, --no-session and --set go with --in-box
1|--in-box A free.zma --no-session --set system.A.box.kind=0|the fit failed: the box as built is fitted for closed, vented and passive-radiator boxes
CASES
[[ ! -e out.json ]] || fail "a failed call left a file"

echo "fit_cli_e2e: ok"
