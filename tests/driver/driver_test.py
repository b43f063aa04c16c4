#!/usr/bin/env python3
"""driver_test.py [TEST...]: the pieces of ./dev that shape what a person sees: the quiet
build step of ./dev demo (scripts/quiet-step) and the line that ends ./dev test
(scripts/test-summary)."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]


class QuietStep(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        # In a folder not made yet: the step makes it.
        self.log = pathlib.Path(self.folder.name) / 'logs' / 'step.log'

    def tearDown(self):
        self.folder.cleanup()

    def run_step(self, command):
        """quiet_step 'dev: building' LOG sh -c COMMAND, as ./dev runs it, with a terminal's
        worth of standard input that the step must not read."""
        script = f'. "{ROOT}/scripts/quiet-step"; quiet_step "dev: building" "$1" sh -c "$2"'
        return subprocess.run(['bash', '-c', script, 'bash', str(self.log), command],
                              input='typed ahead\n', capture_output=True, text=True)

    def test_a_passing_step_is_one_line_and_its_output_is_in_the_log(self):
        run = self.run_step('echo compiling; echo a warning >&2; cat')
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, '')
        self.assertRegex(run.stderr, r'\Adev: building \.\.\. done, \d+ s\n\Z')
        self.assertEqual(self.log.read_text(), 'compiling\na warning\n')

    def test_a_failing_step_says_so_and_shows_the_end_of_its_log(self):
        run = self.run_step('seq 1 100; echo the error >&2; exit 3')
        self.assertEqual(run.returncode, 3)
        self.assertEqual(run.stdout, '')
        lines = run.stderr.splitlines()
        self.assertEqual(lines[0], f'dev: building ... failed, exit status 3; the last lines of '
                                   f'{self.log}:')
        self.assertEqual(lines[1:], [str(n) for n in range(62, 101)] + ['the error'])
        self.assertEqual(len(self.log.read_text().splitlines()), 101)


CTEST = '''<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="native" tests="{count}" failures="0" disabled="0" skipped="0" hostname="" time="1">
{cases}
</testsuite>'''
CTEST_CASES = {
    'passed': '<testcase name="{n}" classname="{n}" time="0.1" status="run"><system-out/></testcase>',
    'failed': '<testcase name="{n}" classname="{n}" time="0.1" status="fail"><failure message=""/>'
              '<system-out/></testcase>',
    'missing': '<testcase name="{n}" classname="{n}" time="0" status="notrun">'
               '<skipped message="Unable to find executable"/><system-out/></testcase>',
    'skipped': '<testcase name="{n}" classname="{n}" time="0" status="notrun">'
               '<skipped message="SKIP_RETURN_CODE=77"/><system-out/></testcase>',
    'disabled': '<testcase name="{n}" classname="{n}" time="0" status="disabled">'
                '<system-out>Disabled</system-out></testcase>',
}
GTEST = '''<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="{count}" failures="0" disabled="0" errors="0" time="0" name="AllTests">
  <testsuite name="Package" tests="{count}" failures="0" disabled="0" skipped="0" errors="0">
{cases}
  </testsuite>
</testsuites>'''
GTEST_CASES = {
    'passed': '<testcase name="{n}" status="run" result="completed" time="0" classname="P" />',
    'failed': '<testcase name="{n}" status="run" result="completed" time="0" classname="P">'
              '<failure message="t.cpp:3" type=""><![CDATA[t.cpp:3]]></failure></testcase>',
    'skipped': '<testcase name="{n}" status="run" result="skipped" time="0" classname="P">'
               '<skipped message="why"><![CDATA[why]]></skipped></testcase>',
    'disabled': '<testcase name="{n}" status="notrun" result="suppressed" time="0" '
                'classname="P" />',
}


class TestSummary(unittest.TestCase):
    """Reports as ctest --output-junit and GoogleTest's --gtest_output=xml write them."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.reports = pathlib.Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def ctest_report(self, suite, *kinds):
        cases = '\n'.join(CTEST_CASES[kind].format(n=f'case{i}') for i, kind in enumerate(kinds))
        (self.reports / f'{suite}.xml').write_text(CTEST.format(count=len(kinds), cases=cases))

    def gtest_report(self, suite, name, *kinds):
        cases = '\n'.join(GTEST_CASES[kind].format(n=f'Case{i}') for i, kind in enumerate(kinds))
        (self.reports / suite).mkdir(exist_ok=True)
        (self.reports / suite / name).write_text(GTEST.format(count=len(kinds), cases=cases))

    def summary(self, seconds, *arguments):
        run = subprocess.run([str(ROOT / 'scripts' / 'test-summary'), str(self.reports),
                              str(seconds), *arguments], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_a_passing_run_counts_every_report_of_every_suite(self):
        self.ctest_report('native', *['passed'] * 1200)
        # The package tests' program runs twice in a session, each run with a report of its own.
        self.gtest_report('package-x86', 'package_tests.xml', 'passed', 'passed')
        self.gtest_report('package-x86', 'package_tests_1.xml', 'passed')
        self.assertEqual(self.summary(1265, 'native', 'package-x86'),
                         'dev test: 2 suites run, 1,203 tests: 1,203 passed, 0 failed; '
                         '21 min 5 s\n')

    def test_failures_and_skips_are_told_apart_as_the_programs_count_them(self):
        self.ctest_report('x86', 'passed', 'failed', 'missing', 'skipped', 'disabled')
        self.gtest_report('package-x64', 'package_tests.xml', 'passed', 'failed', 'skipped',
                          'disabled')
        self.assertEqual(self.summary(48, 'x86', 'package-x64', '--failed', 'x86', 'package-x64'),
                         'dev test: 2 suites run, 9 tests: 2 passed, 3 failed (x86: 2, '
                         'package-x64: 1), 4 skipped; 48 s\n')

    def test_a_suite_that_failed_beside_its_tests_or_wrote_no_report_is_named(self):
        self.ctest_report('native', 'passed')
        self.gtest_report('package-x86', 'package_tests.xml', 'passed')
        (self.reports / 'x64.xml').write_text('<testsuite')  # cut short
        self.assertEqual(self.summary(61, 'native', 'package-x86', 'x64', 'fuzz',
                                      '--failed', 'package-x86', 'x64', 'fuzz'),
                         'dev test: 4 suites run, 2 tests: 2 passed, 0 failed; failed beside '
                         'its tests: package-x86; no report from: x64, fuzz; 1 min 1 s\n')


if __name__ == '__main__':
    unittest.main()
