#!/usr/bin/env python3
"""Pictures rewritten under fire: a snapshot is written again and again over one
file while (1) each writing process is killed with SIGKILL at a random moment
and (2) a reader polls the file as fast as it can. Every state of the file seen
must be one of the two complete pictures the runs write in turn (never a part,
never junk after the end); stray temporary files (hidden, left by SIGKILL) are
counted and removed.

usage: picture_rewrites.py DAYGLOBE DATA [--kills N] [--rewrites N] [--format png|gif]
Exit 1 when a broken file was seen."""
import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time

INSTANTS = ("2027-06-21T12:00:00", "2027-12-21T03:30:00")  # two clearly different pictures


def command(dayglobe, data, instant, target):
    return [dayglobe, "--headless", "--data", data, "--at", instant, "NOCOPY", "CITY", "--snapshot", target]


def stray_files(folder):
    return [name for name in os.listdir(folder) if name.startswith(".")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dayglobe")
    parser.add_argument("data")
    parser.add_argument("--kills", type=int, default=300)
    parser.add_argument("--rewrites", type=int, default=200)
    parser.add_argument("--format", default="png", choices=("png", "gif"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dg_rewrites_")
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}

    # The two pictures as they are when complete.
    pictures = []
    for i, instant in enumerate(INSTANTS):
        path = os.path.join(work, f"ref{i}.{args.format}")
        subprocess.run(command(args.dayglobe, args.data, instant, path), check=True, **quiet)
        with open(path, "rb") as f:
            pictures.append(f.read())
    assert pictures[0] != pictures[1]

    target_folder = os.path.join(work, "out")
    os.mkdir(target_folder)
    target = os.path.join(target_folder, f"picture.{args.format}")
    with open(target, "wb") as f:
        f.write(pictures[0])

    # How long one writing process takes, so the kills fall anywhere in it.
    start = time.perf_counter()
    subprocess.run(command(args.dayglobe, args.data, INSTANTS[1], target), check=True, **quiet)
    run_seconds = time.perf_counter() - start

    broken = 0
    strays = 0
    for i in range(args.kills):
        process = subprocess.Popen(command(args.dayglobe, args.data, INSTANTS[i % 2], target), **quiet)
        time.sleep(random.uniform(0, run_seconds * 1.2))
        process.send_signal(signal.SIGKILL)
        process.wait()
        with open(target, "rb") as f:
            if f.read() not in pictures:
                broken += 1
        for name in stray_files(target_folder):
            strays += 1
            os.remove(os.path.join(target_folder, name))
    print(f"{args.kills} kills with SIGKILL during rewrites ({run_seconds * 1000:.1f} ms a run): "
          f"{broken} broken pictures, {strays} stray temporary files removed")

    # A reader polling the file while it is rewritten.
    done = threading.Event()
    failed_runs = []

    def rewrite():
        for i in range(args.rewrites):
            run = subprocess.run(command(args.dayglobe, args.data, INSTANTS[i % 2], target), **quiet)
            if run.returncode != 0:
                failed_runs.append(run.returncode)
        done.set()

    writer = threading.Thread(target=rewrite)
    writer.start()
    reads = 0
    broken_reads = 0
    while not done.is_set():
        with open(target, "rb") as f:
            if f.read() not in pictures:
                broken_reads += 1
        reads += 1
    writer.join()
    print(f"{reads} reads while the picture was rewritten {args.rewrites} times: {broken_reads} broken; "
          f"{len(failed_runs)} runs failed, {len(stray_files(target_folder))} temporary files left")

    ok = broken == 0 and broken_reads == 0 and not failed_runs and not stray_files(target_folder)
    for name in os.listdir(target_folder):
        os.remove(os.path.join(target_folder, name))
    os.rmdir(target_folder)
    for i in range(len(INSTANTS)):
        os.remove(os.path.join(work, f"ref{i}.{args.format}"))
    os.rmdir(work)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
