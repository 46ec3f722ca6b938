"""The browser edition's sizes and speed, measured in Debian's headless
Chromium on this machine, against the site served from 127.0.0.1.

    bench_web.py --url URL --root SITE_FOLDER --server-log LOG --work DIR [--runs N]

Prints a table of:
- everything a first visit downloads: the gzip size of every file the server
  sent to a browser that had never seen the page (the service worker's own
  fetches included);
- page load to ready: from the start of the navigation to the moment the
  page can be pressed, on the first visit and on later ones (median);
- a press of 100 mixed-80 sheets with answer keys, from the click to the
  page's call of window.print() (median);
- the memory of the tab with 1,000 sheets prepared (mixed-80 with keys):
  the resident and proportional memory of the tab's renderer process (its
  page, its workers, its decoded pictures), and the JavaScript heap as
  Chromium counts it.
"""

import argparse
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "web", "tests"))
from horomi_browser import Chromium, Page, process_children, wait_until  # noqa: E402
from selenium.common.exceptions import WebDriverException  # noqa: E402

# Runs before the page's scripts: the moment the page first can be pressed,
# and the moment of every click, on the page's own clock (navigation start 0).
TIMING_HOOK = """
(() => {
  window.__horomiClicks = [];
  addEventListener('click', () => window.__horomiClicks.push(performance.now()), true);
  const probe = () => {
    const state = document.body && document.body.dataset.state;
    if (document.readyState === 'complete' && (state === 'ready' || state === 'print-ready')) {
      window.__horomiReadyAt = performance.now();
    } else {
      setTimeout(probe, 2);
    }
  };
  probe();
})();
"""

LIMITS = {
    "first visit download": 600 * 1024,
    "load to ready": 0.5,
    "press 100 mixed-80 with keys": 1.0,
    "memory, 1,000 sheets": 150 * 1024 * 1024,
}


def wait_printed(browser, before, seconds):
    """Until the page has called window.print() more than before times; a
    page too busy to answer a look is looked at again, up to seconds."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if browser.js("return window.__horomiPrintCalls.length") > before:
                return True
        except WebDriverException:
            pass  # busy past WebDriver's script timeout
        time.sleep(0.05)
    return False


def served_paths(log_path, start):
    with open(log_path, encoding="utf-8") as log:
        log.seek(start)
        lines = log.read().splitlines()
    paths = []
    for line in lines:
        words = line.split()
        if len(words) >= 3 and words[0] == "GET" and words[2] == "200":
            path = words[1].split("?")[0]
            paths.append("/index.html" if path == "/" else path)
    return paths


def gzip_size(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), compresslevel=9))


def renderer_memory(browser_pid):
    """{pid: (RSS, PSS, private)} in bytes of every renderer process under browser_pid
    (private: the pages no other process shares, which is what Chromium's own
    task manager shows as a tab's memory footprint):
    the tab's (its workers are threads of it), and the others Chromium keeps
    (a spare, its own pages)."""
    children = process_children()
    found = {}
    todo = [browser_pid]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"--type=renderer" not in f.read():
                    continue
            rss = pss = private = 0
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss = int(line.split()[1]) * 1024
                    elif line.startswith("Pss:"):
                        pss = int(line.split()[1]) * 1024
                    elif line.startswith(("Private_Clean:", "Private_Dirty:", "Swap:")):
                        private += int(line.split()[1]) * 1024
            found[pid] = (rss, pss, private)
        except OSError:
            continue
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--server-log", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    downloads = os.path.join(args.work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    browser = Chromium(downloads)
    rows = []
    try:
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": TIMING_HOOK})
        page = Page(browser, args.url)

        # A first visit: everything the server sends until the page is ready
        # and its service worker has everything it keeps.
        log_start = os.path.getsize(args.server_log)
        page.load()
        first_ready = browser.js("return window.__horomiReadyAt") / 1000
        try:
            wait_until("the service worker to control the page", lambda: browser.js(
                "return !!navigator.serviceWorker && !!navigator.serviceWorker.controller"), 10)
        except AssertionError as e:
            print("note: %s" % e)
        time.sleep(1.0)  # what the worker still fetches
        paths = served_paths(args.server_log, log_start)
        files = sorted(set(paths))
        sizes = {p: gzip_size(os.path.join(args.root, p.lstrip("/"))) for p in files}
        total = sum(sizes[p] for p in paths)
        print("first visit: %d requests, %d files" % (len(paths), len(files)))
        largest = sorted(files, key=lambda p: -sizes[p])
        for p in largest[:8] + [p for p in largest[8:] if paths.count(p) > 1]:
            print("  %8.1f KB  %s%s" % (sizes[p] / 1024, p,
                                         "  (x%d)" % paths.count(p) if paths.count(p) > 1 else ""))
        once = sum(sizes.values())
        rows.append(("first visit download", total,
                     "%.1f KB gzip (%d requests; each file once: %.1f KB)" % (
                         total / 1024, len(paths), once / 1024), "<= 600 KB"))

        # Later visits: the page from its service worker.
        readies = []
        for _ in range(args.runs):
            page.reload()
            readies.append(browser.js("return window.__horomiReadyAt") / 1000)
        rows.append(("load to ready", statistics.median(readies),
                     "first %.0f ms, later median %.0f ms (%s)" % (
                         first_ready * 1000, statistics.median(readies) * 1000,
                         " ".join("%.0f" % (r * 1000) for r in readies)), "<= 500 ms"))
        rows.append(("load to ready, first visit", first_ready, "%.0f ms" % (first_ready * 1000),
                     "<= 500 ms"))

        # A press of 100 mixed-80 sheets with keys, click to print-ready.
        page.set_checked("印刷前に確認", False)
        page.set_checked("こたえも印刷", True)
        presses = []
        for _ in range(args.runs):
            page.set_count("100")
            clicks = browser.js("return window.__horomiClicks.length")
            before = page.print_calls()
            page.control("混合 80問").click()
            if not wait_printed(browser, before, 120):
                break
            clicked = browser.js("return window.__horomiClicks[arguments[0]]", clicks)
            printed = browser.js("return window.__horomiPrintCalls.at(-1)")
            presses.append((printed - clicked) / 1000)
            # Where the press's time went, by the page's own marks.
            marks = browser.js(
                "const m = {}; for (const e of performance.getEntriesByType('mark'))"
                " m[e.name] = e.startTime; return m;")
            print("  press: " + ", ".join(
                "%s %+.0f ms" % (name, marks[name] - clicked) for name in
                ("press", "pressed", "built", "pictures", "laid-out") if name in marks))
        if presses:
            rows.append(("press 100 mixed-80 with keys", statistics.median(presses),
                         "median %.0f ms (%s)" % (statistics.median(presses) * 1000,
                                                  " ".join("%.0f" % (p * 1000) for p in presses)),
                         "<= 1000 ms"))
        else:
            rows.append(("press 100 mixed-80 with keys", float("inf"), "not print-ready in 120 s",
                         "<= 1000 ms"))

        # 1,000 sheets prepared, in a Chromium that has made no other press
        # (its page already seen, so served by its service worker): the tab's
        # renderer is the one that grows with the press.
        browser.quit()
        browser = Chromium(downloads)
        page = Page(browser, args.url)
        page.load()
        wait_until("the service worker to control the page", lambda: browser.js(
            "return !!navigator.serviceWorker && !!navigator.serviceWorker.controller"), 10)
        page.reload()
        time.sleep(2.0)
        before_press = renderer_memory(browser.browser_pid())
        page.set_checked("印刷前に確認", False)
        page.set_checked("こたえも印刷", True)
        page.set_count("1000")
        before = page.print_calls()
        started = time.monotonic()
        page.control("混合 80問").click()
        if wait_printed(browser, before, 600):
            took = time.monotonic() - started
            # The hook stands in for the print dialog; a real one, once closed,
            # fires afterprint, and a view of over 200 pages drops the sheets
            # it built for the print while keeping its pages.
            browser.js("window.dispatchEvent(new Event('afterprint'))")
            browser.cdp("HeapProfiler.collectGarbage")
            time.sleep(1.0)
            browser.cdp("Performance.enable")
            metrics = {m["name"]: m["value"]
                       for m in browser.cdp("Performance.getMetrics")["metrics"]}
            after = renderer_memory(browser.browser_pid())
            tab = max(after, key=lambda pid: after[pid][1] - before_press.get(pid, (0, 0, 0))[1])
            rss, pss, private = after[tab]
            was = before_press.get(tab, (0, 0, 0))
            all_rss = sum(r[0] for r in after.values())
            rows.append(("memory, 1,000 sheets", private,
                         "tab's renderer private %.0f MB (RSS %.0f, PSS %.0f; before the press"
                         " private %.0f, RSS %.0f, PSS %.0f); JS heap %.0f MB; all %d renderers"
                         " RSS %.0f MB; ready in %.1f s"
                         % (private / 2**20, rss / 2**20, pss / 2**20, was[2] / 2**20,
                            was[0] / 2**20, was[1] / 2**20,
                            metrics.get("JSHeapUsedSize", 0) / 2**20, len(after),
                            all_rss / 2**20, took), "<= 150 MB"))
        else:
            rows.append(("memory, 1,000 sheets", float("inf"), "not print-ready in 600 s",
                         "<= 150 MB"))
    finally:
        browser.quit()

    print()
    print("%-30s %-72s %-10s %s" % ("measure", "figure", "limit", "within"))
    failed = False
    for name, value, shown, limit in rows:
        key = "load to ready" if name.startswith("load to ready") else name
        within = value <= LIMITS[key]
        failed |= not within
        print("%-30s %-72s %-10s %s" % (name, shown, limit, "yes" if within else "NO"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
