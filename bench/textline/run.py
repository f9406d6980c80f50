#!/usr/bin/env python3
"""Times reading and matching of a generated pair of text files against GNU diff
on the same pair, alternating the two, and prints the median ratios.

usage: run.py <build dir> [lines] [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile


def measure(cmd):
    """Wall seconds and peak resident KB of one run."""
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", out.name] + cmd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        secs, kb = out.read().strip().splitlines()[-1].split()
        return float(secs), int(kb)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    bench = os.path.join(build, "bin", "textline_bench")
    with tempfile.TemporaryDirectory() as tmp:
        old, new = os.path.join(tmp, "old.txt"), os.path.join(tmp, "new.txt")
        goals = {"none": (1.0, 1.5), "column": (None, 2.0)}
        for data in ("gen", "clusters"):
            subprocess.run([bench, data, old, new, str(lines)], check=True)
            size = (os.path.getsize(old) + os.path.getsize(new)) / 2 / lines
            kind = "changes spread" if data == "gen" else "changes in clusters of 1-50 lines"
            print(f"{lines} lines, {size:.0f} bytes a line, {kind}, {runs} runs each")
            for mode in ("none", "column"):
                times, mems = [], []
                for _ in range(runs):
                    d_s, d_kb = measure(["diff", old, new])
                    o_s, o_kb = measure([bench, "match", old, new, mode])
                    times.append(o_s / d_s)
                    mems.append(o_kb / d_kb)
                    print(f"  {mode:6} diff {d_s:5.2f}s {d_kb // 1024:4d}MB   ours {o_s:5.2f}s "
                          f"{o_kb // 1024:4d}MB")
                t_goal, m_goal = goals[mode]
                t_text = f" (goal <= {t_goal})" if t_goal else ""
                print(f"{mode:6} median time ratio {statistics.median(times):.2f}{t_text}, "
                      f"memory ratio {statistics.median(mems):.2f} (goal <= {m_goal})")
        subprocess.run([bench, "longline", old, new, str(1 << 20)], check=True)
        l_s, l_kb = measure([bench, "match", old, new, "backtrack"])
        print(f"1 MB line, backtracking rule: {l_s:.2f}s {l_kb // 1024}MB")

if __name__ == "__main__":
    main()
