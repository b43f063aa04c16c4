#!/usr/bin/env python3
"""check_links.py ROOT: every relative link and image of README.md and docs/*.md names a file of
the tree, and every #anchor a heading of the file it points into (as GitHub makes anchors).
Prints each broken one as FILE:LINE: TARGET: why, and exits 1 if there is any."""
import pathlib
import re
import sys

LINK = re.compile(r'!?\[[^\]]*\]\(([^)\s]+)\)')
HEADING = re.compile(r'^(#{1,6}) +(.*?) *#*$')


def prose_lines(text):
    """The lines outside fenced code, with inline code blanked, numbered from 1."""
    fenced = False
    for number, line in enumerate(text.split('\n'), 1):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            continue
        if not fenced:
            yield number, re.sub(r'`[^`]*`', '``', line)


def anchors(path):
    """The anchors GitHub gives the headings of a Markdown file: the heading's text in lower
    case, its punctuation dropped (inline code keeps its text), each blank a hyphen, a repeated
    one numbered."""
    seen = {}
    result = set()
    fenced = False
    for line in path.read_text(encoding='utf-8').split('\n'):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            continue
        match = None if fenced else HEADING.match(line)
        if not match:
            continue
        slug = re.sub(r'[^\w\- ]', '', match.group(2).lower()).replace(' ', '-')
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        result.add(slug if count == 0 else f'{slug}-{count}')
    return result


def broken_links(root):
    pages = [root / 'README.md'] + sorted((root / 'docs').glob('*.md'))
    for page in pages:
        for number, line in prose_lines(page.read_text(encoding='utf-8')):
            for target in LINK.findall(line):
                if re.match(r'[a-z][a-z0-9+.-]*:', target):
                    continue  # a URL, not a file of the tree
                name, _, anchor = target.partition('#')
                linked = (page.parent / name).resolve() if name else page
                where = f'{page.relative_to(root)}:{number}: {target}'
                if not linked.exists():
                    yield f'{where}: no such file'
                elif anchor and linked.suffix == '.md' and anchor not in anchors(linked):
                    yield f'{where}: no heading with that anchor in {linked.name}'


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    broken = list(broken_links(root))
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == '__main__':
    sys.exit(main())
