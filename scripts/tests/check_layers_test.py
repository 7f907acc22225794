#!/usr/bin/env python3
"""The layer check on a small source tree of its own: each way a file under student/ may name
a header of a folder above it is caught, and what a folder may use passes; likewise for the top
folders' order, their includes and the links CMake records."""
import importlib.machinery
import importlib.util
import os
import sys
import tempfile
import unittest
from unittest import mock

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layers")


def load_checker():
    # Loading it as a module would leave its bytecode in scripts/__pycache__/: tests write
    # nothing into the source tree (a file there reads as a change to scripts/start-tonvale).
    sys.dont_write_bytecode = True
    loader = importlib.machinery.SourceFileLoader("check_layers", SCRIPT)
    spec = importlib.util.spec_from_loader("check_layers", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


check = load_checker()

# The tree: the main window's header in shell/, a lesson file that includes one header, a
# header of its own beside it, and a header of the sound folder below it.
TREE = {
    "student/shell/mainwindow.h": "",
    "student/lessons/own.h": "",
    "student/sound/port.h": "",
}

# (the include line in student/lessons/flow.cpp, whether it reaches up)
CASES = [
    ('#include "mainwindow.h"', True),
    ("#include <mainwindow.h>", True),
    ("  #  include   <mainwindow.h>", True),
    ('#include "../shell/mainwindow.h"', True),
    ('#include "student/shell/mainwindow.h"', True),
    ("#include <student/shell/mainwindow.h>", True),
    ('#include "own.h"', False),
    ("#include <own.h>", False),
    ("#include <port.h>", False),
    ('#include "student/sound/port.h"', False),
    ("#include <QWidget>", False),
    ("#include <vector>", False),
    ("#include <gtest/gtest.h>", False),
]


def write_tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)


class IncludesUnderStudent(unittest.TestCase):
    def test_each_way_of_naming_a_higher_header(self):
        for line, reachesUp in CASES:
            with self.subTest(line=line), tempfile.TemporaryDirectory() as root:
                for path, text in dict(TREE, **{"student/lessons/flow.cpp": line + "\n"}).items():
                    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                        f.write(text)
                problems, files = check.check_includes(root)
                self.assertEqual(files, len(TREE) + 1)
                if reachesUp:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith("student/lessons/flow.cpp:1: includes "), problems)
                    self.assertIn("from student/shell/", problems[0])
                else:
                    self.assertEqual(problems, [])


# The top folders: a header in each part, and a file that includes one of them.
FOLDER_TREE = {
    "platform/dialogs.h": "",
    "common/windowplacement.h": "",
    "common/basic.h": "",
    "common/testing/testoutput.h": "",
    "music/framework/control.h": "",
    "student/shell/mainwindow.h": "",
    "classserver/classserver.h": "",
}

# (the including file, the include line, whether it reaches up or sideways)
FOLDER_CASES = [
    ("common/report/preview.cpp", '#include "classserver/classserver.h"', True),
    ("common/report/preview.cpp", '#include "student/shell/mainwindow.h"', True),
    ("common/report/preview.cpp", '#include "music/framework/control.h"', True),
    ("common/report/preview.cpp", '#include "platform/dialogs.h"', False),
    ("common/report/preview.cpp", '#include "common/windowplacement.h"', False),
    ("music/note/note.cpp", '#include "student/shell/mainwindow.h"', True),
    ("music/note/note.cpp", "#include <mainwindow.h>", True),
    ("music/note/note.cpp", '#include "common/basic.h"', False),
    ("platform/dialogs.cpp", '#include "common/basic.h"', True),
    ("platform/dialogs.cpp", '#include "common/testing/testoutput.h"', True),
    ("platform/dialogs.cpp", '#include "common/windowplacement.h"', False),
    ("common/windowplacement.cpp", '#include "platform/dialogs.h"', True),
    ("common/windowplacement.cpp", '#include "basic.h"', True),
    ("common/windowplacement.cpp", '#include "windowplacement.h"', False),
    ("platform/tests/dialogs_test.cpp", '#include "common/testing/testoutput.h"', False),
    ("platform/tests/dialogs_test.cpp", "#include <testoutput.h>", False),
    ("platform/tests/dialogs_test.cpp", '#include "common/basic.h"', True),
    ("student/shell/mainwindow.cpp", '#include "classserver/classserver.h"', True),
    ("classserver/classserver.cpp", '#include "student/shell/mainwindow.h"', True),
    ("classserver/tests/poll_test.cpp", '#include "student/shell/mainwindow.h"', False),
    ("student/shell/tests/link_test.cpp", '#include "classserver/classserver.h"', True),
    ("bench/startup/startup_bench.cpp", '#include "classserver/classserver.h"', False),
    ("common/about/about.cpp", "#include <QWidget>", False),
]

# A table as CMake writes it: where each target is defined, its sources, and one link.
# (the linking target, the linked one, whether the link reaches up or sideways)
TARGETS = {
    "platform": ("platform", ["platform/dialogs.h"]),
    "windowplacement": ("common", ["common/windowplacement.h"]),
    "common": ("common", ["common/basic.h"]),
    "testmain": ("common", ["common/testing/testoutput.h"]),
    "music": ("music/framework", ["music/framework/control.h"]),
    "shell": ("student/shell", ["student/shell/mainwindow.h"]),
    "platform_tests": ("platform/tests", ["platform/tests/dialogs_test.cpp"]),
    "classserver_core": ("classserver", ["classserver/classserver.h"]),
    "classserver_tests": ("classserver/tests", ["classserver/tests/poll_test.cpp"]),
}
LINK_CASES = [
    ("platform", "windowplacement", False),
    ("platform", "common", True),
    ("windowplacement", "platform", True),
    ("windowplacement", "common", True),
    ("common", "windowplacement", False),
    ("music", "common", False),
    ("music", "shell", True),
    ("platform_tests", "testmain", False),
    ("platform", "testmain", True),
    ("classserver_core", "shell", True),
    ("classserver_tests", "shell", False),
    ("shell", "classserver_core", True),
]


class TopFolders(unittest.TestCase):
    def test_includes_across_the_top_folders(self):
        for includer, line, reachesUp in FOLDER_CASES:
            with self.subTest(file=includer, line=line), tempfile.TemporaryDirectory() as root:
                for path, text in dict(FOLDER_TREE, **{includer: line + "\n"}).items():
                    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                        f.write(text)
                problems, _ = check.check_folder_includes(root)
                if reachesUp:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(includer + ":1: includes "), problems)
                else:
                    self.assertEqual(problems, [])

    def test_a_top_folder_it_does_not_know(self):
        """Code in a top folder the order has no row for is refused, whatever it includes;
        folders without code (documents, help, CMake and script files) and what is not code at
        all (the version control's folder, build trees) are not looked at."""
        cases = [
            # (files besides FOLDER_TREE, the files refused)
            ({"tools/x.cpp": '#include "student/shell/mainwindow.h"\n#include "classserver/classserver.h"\n'},
             ["tools/x.cpp"]),
            ({"tools/x.cpp": "#include <vector>\n", "tools/more/y.h": ""}, ["tools/more/y.h", "tools/x.cpp"]),
            ({"docs/architecture.md": "", "help/index.html": "", "cmake/Testing.cmake": "",
              "scripts/check-layers": "", "scripts/tests/check_layers_test.py": "",
              ".git/hooks/x.h": "", "build-check/CMakeCache.txt": "",
              "build-check/CMakeFiles/3.28/CompilerIdCXX/CMakeCXXCompilerId.cpp": "",
              "build-check/student/shell/shell_autogen/mocs_compilation.cpp": "",
              "out/release/CMakeCache.txt": "", "out/release/CMakeFiles/x.cpp": ""}, []),
            # A configure that has not finished (running, stopped with Ctrl+C, failed) has
            # written no CMakeCache.txt yet: CMakeFiles/ is the first thing CMake makes.
            ({"build/CMakeFiles/3.25.1/CompilerIdCXX/CMakeCXXCompilerId.cpp": "", "build/test_pch.cpp": "",
              "out/debug/CMakeFiles/3.25.1/CompilerIdCXX/CMakeCXXCompilerId.cpp": ""}, []),
            # Code with a CMakeLists.txt is no build tree, whatever CMake left beside it.
            ({"tools/CMakeLists.txt": "", "tools/CMakeFiles/x.dir/y.o": "", "tools/x.cpp": ""},
             ["tools/x.cpp"]),
        ]
        for files, refused in cases:
            with self.subTest(files=sorted(files)), tempfile.TemporaryDirectory() as root:
                write_tree(root, dict(FOLDER_TREE, **files))
                problems, _ = check.check_folder_includes(root)
                self.assertEqual(sorted(p.split(": ")[0] for p in problems), refused, problems)
                for problem in problems:
                    self.assertIn(": tools/ has no row in scripts/check-layers", problem)

    def test_a_folder_that_becomes_a_build_tree_during_the_walk(self):
        """CMake starts configuring build/ (or a build tree deeper down) after the check has
        judged the folder and before it walks it: what the walk then finds there is CMake's."""
        for folder in ["build", "out/release"]:
            with self.subTest(folder=folder), tempfile.TemporaryDirectory() as root:
                write_tree(root, dict(FOLDER_TREE, **{"out/notes.md": ""}))
                os.makedirs(os.path.join(root, folder), exist_ok=True)
                walk, tree = os.walk, os.path.join(root, folder)

                def configure():
                    write_tree(root, {folder + "/CMakeFiles/3.25.1/CompilerIdCXX/CMakeCXXCompilerId.cpp": "",
                                      folder + "/test_pch.cpp": ""})

                def configure_meanwhile(top, *args, **kwargs):
                    # Judged before the walk (a top folder) or when the folder above it was.
                    if top == tree:
                        configure()
                    for entry in walk(top, *args, **kwargs):
                        yield entry
                        if entry[0] == os.path.dirname(tree):
                            configure()

                with mock.patch.object(check.os, "walk", configure_meanwhile):
                    problems, _ = check.check_folder_includes(root)
                self.assertEqual(problems, [])

    def test_links_across_the_top_folders(self):
        for user, used, reachesUp in LINK_CASES:
            with self.subTest(user=user, used=used), tempfile.TemporaryDirectory() as root:
                table = os.path.join(root, "links.txt")
                with open(table, "w", encoding="utf-8") as f:
                    for target, (folder, sources) in TARGETS.items():
                        f.write("target %s %s\n" % (target, os.path.join(root, folder)))
                        for source in sources:
                            f.write("source %s %s\n" % (target, os.path.join(root, source)))
                    f.write("link %s %s\n" % (user, used))
                problems, links = check.check_folder_links(root, table)
                self.assertEqual(links, 1)
                if reachesUp:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(user + " "), problems)
                else:
                    self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
