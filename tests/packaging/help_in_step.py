#!/usr/bin/env python3
"""Keeps the manual pages and the bash completion in step with the programs' --help pages.

Every option that a --help page shows must be described in each manual page (an option of a zorvan-batch
command in that command's .SS section), and a manual page must describe no option that no --help page shows.
The completion must offer every command, and for each command exactly the options of its --help page.
Each difference is named on its own line; groff's complaints about a manual page are passed on as well.

help_in_step.py --man-dir DIR --completion FILE [--batch PROGRAM] [--window PROGRAM]
"""
import argparse
import os
import re
import subprocess
import sys

# An option as it stands in a help page or a rendered manual page: --long-name or -x, not part of a longer
# word (UTF-8, YYYY-MM-DD and zorvan-batch hold no option).
OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z0-9-]*|-[A-Za-z0-9])(?![\w-])")
problems = []


def options_in(text):
    return set(OPTION.findall(text))


def run(argv):
    result = subprocess.run(argv, capture_output=True, text=True)
    if result.returncode != 0:
        problems.append(f"`{' '.join(argv)}` exited {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def roff_to_text(line):
    line = re.sub(r"\\f(\[[^]]*\]|.)", "", line)
    for escape, text in (("\\-", "-"), ("\\&", ""), ("\\:", ""), ("\\c", ""), ("\\e", "\\")):
        line = line.replace(escape, text)
    return line


def man_sections(path):
    """Returns {section title: text} for the .SH and .SS sections of a manual page, comments left out."""
    sections, title = {}, ""
    with open(path, encoding="utf-8") as page:
        for line in page:
            if line.startswith('.\\"'):
                continue
            heading = re.match(r"\.(SH|SS)\s+(.*)", line)
            if heading:
                title = heading.group(2).strip().strip('"')
                sections.setdefault(title, "")
                continue
            sections[title] = sections.get(title, "") + roff_to_text(line)
    return sections


def check_groff(path, label):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    try:
        result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path],
                                capture_output=True, text=True, env=env)
    except FileNotFoundError:
        return
    for message in result.stderr.splitlines():
        problems.append(f"{label}: groff: {message}")


def check_page(path, label, program, general_help, command_help):
    """command_help: {command: its --help text}; general_help: the program's own --help text."""
    sections = man_sections(path)
    check_groff(path, label)
    command_sections = {}
    for title, text in sections.items():
        words = title.split()
        if words and words[-1] in command_help:
            command_sections[words[-1]] = text
    general_text = "".join(text for title, text in sections.items()
                           if not (title.split() and title.split()[-1] in command_help))
    all_help = options_in(general_help).union(*(options_in(h) for h in command_help.values()))

    for option in sorted(options_in(general_help) - options_in("".join(sections.values()))):
        problems.append(f"{label}: does not describe {option}, which `{program} --help` shows")
    for option in sorted(options_in(general_text) - all_help):
        problems.append(f"{label}: describes {option}, which no --help page of {program} shows")
    for command, help_text in command_help.items():
        if command not in command_sections:
            problems.append(f"{label}: has no section \".SS {command}\" for the command {command}")
            continue
        shown, described = options_in(help_text), options_in(command_sections[command])
        for option in sorted(shown - described):
            problems.append(f"{label}, section {command}: does not describe {option}, "
                            f"which `{program} {command} --help` shows")
        for option in sorted(described - shown):
            problems.append(f"{label}, section {command}: describes {option}, "
                            f"which `{program} {command} --help` does not show")


def batch_commands(help_text):
    """The command names listed under コマンド: in the program's help page."""
    block = re.search(r"^コマンド:\n((?:[ \t]+\S.*\n)+)", help_text, re.M)
    if not block:
        problems.append("`zorvan-batch --help` lists no commands under \"コマンド:\"")
        return []
    return [line.split()[0] for line in block.group(1).splitlines()]


def completions(completion, words):
    """What the completion offers for the command line `words`, the last word being the one completed."""
    script = (f'source "$1"; shift\n'
              'registered=$(complete -p zorvan-batch) || exit 3\n'
              'function=${registered##*-F }; function=${function%% *}\n'
              'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))\n'
              '"$function" zorvan-batch "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"\n'
              'printf "%s\\n" "${COMPREPLY[@]}"\n')
    result = subprocess.run(["bash", "-c", script, "bash", completion, *words], capture_output=True, text=True)
    if result.returncode != 0:
        problems.append(f"{os.path.basename(completion)}: does not register a completion for zorvan-batch "
                        f"({result.stderr.strip()})")
        return set()
    return set(result.stdout.split())


def check_completion(completion, commands, command_help):
    label = f"bash completion {os.path.basename(completion)}"
    offered = completions(completion, ["zorvan-batch", ""])
    for word in sorted(set(commands) | {"--help", "--version"}):
        if word not in offered:
            problems.append(f"{label}: does not offer {word} after zorvan-batch")
    for command, help_text in command_help.items():
        shown = options_in(help_text)
        offered = completions(completion, ["zorvan-batch", command, "-"])
        for option in sorted(shown - offered):
            problems.append(f"{label}: does not offer {option} for {command}, "
                            f"which `zorvan-batch {command} --help` shows")
        for option in sorted(offered - shown):
            problems.append(f"{label}: offers {option} for {command}, "
                            f"which `zorvan-batch {command} --help` does not show")
    # A file argument is left to bash's own file-name completion, also one that begins with "-" after the
    # first argument or after "--", where options have ended.
    command = commands[0] if commands else "replace"
    for words in (["x"], ["x", "-"], ["--", "-"]):
        if offered := completions(completion, ["zorvan-batch", command, *words]):
            problems.append(f"{label}: offers {sorted(offered)} after `zorvan-batch {command} "
                            f"{' '.join(words[:-1])}` instead of file names")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--man-dir", required=True)
    parser.add_argument("--completion")
    parser.add_argument("--batch")
    parser.add_argument("--window")
    args = parser.parse_args()
    languages = sorted(os.listdir(args.man_dir))

    if args.batch:
        general = run([args.batch, "--help"])
        commands = batch_commands(general)
        command_help = {c: run([args.batch, c, "--help"]) for c in commands}
        for lang in languages:
            page = os.path.join(args.man_dir, lang, "zorvan-batch.1")
            check_page(page, f"zorvan-batch.1 ({lang})", "zorvan-batch", general, command_help)
        if args.completion:
            check_completion(args.completion, commands, command_help)
    if args.window:
        general = run([args.window, "--help"])
        for lang in languages:
            page = os.path.join(args.man_dir, lang, "zorvan.1")
            check_page(page, f"zorvan.1 ({lang})", "zorvan", general, {})

    for problem in problems:
        print(problem)
    print(f"{len(problems)} differences" if problems else "manual pages and completion match --help")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
