#!/usr/bin/env python3
"""Lists the code of a linked module that nothing in it reaches, and fails when there is any.

    unreached_code.py OBJDUMP MAP IMAGE

The image is stripped, so its pieces of code come from the linker's map: each input section of
the output .text (one per function, as the module is compiled with -ffunction-sections), split at
the symbols the map lists inside it. A piece is reached when the image's entry point or an export
is in it, when another non-code part of the image holds its address (a handler named by the x64
unwind data, a table of pointers), or when code of a reached piece calls it, jumps to it or takes
its address, as the disassembly of the image shows. The exception table (.pdata) names every
function and the base relocations name every pointer, so neither counts.

The check's own control: each export in turn, left out of the roots, must leave its own code
unreached, or the walk would be marking code reached that nothing reaches.
"""
import re
import struct
import subprocess
import sys


def read_image(path):
    """The image base, the entry point's and the exports' addresses, and the sections."""
    data = open(path, 'rb').read()
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    if data[pe:pe + 4] != b'PE\0\0':
        sys.exit(f'{path}: not a PE image')
    section_count, = struct.unpack_from('<H', data, pe + 6)
    optional_size, = struct.unpack_from('<H', data, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from('<H', data, optional)
    entry, = struct.unpack_from('<I', data, optional + 16)
    if magic == 0x20B:
        base, = struct.unpack_from('<Q', data, optional + 24)
        directories = optional + 112
    else:
        base, = struct.unpack_from('<I', data, optional + 28)
        directories = optional + 96
    sections = {}
    at = optional + optional_size
    for _ in range(section_count):
        name = data[at:at + 8].rstrip(b'\0').decode()
        virtual_size, rva, raw_size, raw_at = struct.unpack_from('<IIII', data, at + 8)
        sections[name] = (rva, data[raw_at:raw_at + min(raw_size, virtual_size)])
        at += 40

    def at_rva(rva, size):
        for start, raw in sections.values():
            if start <= rva and rva + size <= start + len(raw):
                return raw[rva - start:rva - start + size]
        sys.exit(f'{path}: RVA {rva:#x} lies in no section')

    exports = {}  # name: address
    export_rva, export_size = struct.unpack_from('<II', data, directories)
    if export_size:
        names, = struct.unpack_from('<I', at_rva(export_rva + 24, 4))
        table, names_at, ordinals_at = struct.unpack_from('<III', at_rva(export_rva + 28, 12))
        for i in range(names):
            name_rva, = struct.unpack_from('<I', at_rva(names_at + 4 * i, 4))
            name = b''
            while not name.endswith(b'\0'):
                name += at_rva(name_rva + len(name), 1)
            ordinal, = struct.unpack_from('<H', at_rva(ordinals_at + 2 * i, 2))
            address, = struct.unpack_from('<I', at_rva(table + 4 * ordinal, 4))
            exports[name[:-1].decode()] = base + address
    if not exports:
        sys.exit(f'{path}: no exports')
    return base, base + entry, exports, sections


def read_pieces(map_path):
    """(start, end, name) of each piece of code in the output .text, from the linker's map."""
    lines = open(map_path, encoding='utf-8', errors='replace').read().splitlines()
    inside = False
    sections = []  # [start, size, name, [(address, symbol)]]
    pending = None
    for line in lines:
        if re.match(r'^\.text\s', line):
            inside = True
            continue
        if inside and re.match(r'^\.\w', line):
            break
        if not inside:
            continue
        m = re.match(r'^ (\.text\S*)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*))?$', line)
        if m:
            if m.group(2):
                sections.append([int(m.group(2), 16), int(m.group(3), 16), m.group(1), []])
            else:
                pending = m.group(1)
            continue
        m = re.match(r'^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$', line)
        if m and pending:
            sections.append([int(m.group(1), 16), int(m.group(2), 16), pending, []])
            pending = None
            continue
        m = re.match(r'^\s+0x([0-9a-f]+)\s{8,}(\S.*)$', line)
        if m and sections and '=' not in m.group(2):
            sections[-1][3].append((int(m.group(1), 16), m.group(2)))
    pieces = []
    for start, size, name, symbols in sections:
        if size == 0:
            continue
        cuts = sorted({start} | {a for a, _ in symbols if start <= a < start + size})
        for i, cut in enumerate(cuts):
            end = cuts[i + 1] if i + 1 < len(cuts) else start + size
            label = next((s for a, s in symbols if a == cut), name)
            pieces.append((cut, end, label))
    if not pieces:
        sys.exit(f'{map_path}: no code in the map\'s .text')
    return pieces


def code_references(objdump, image):
    """(instruction address, referenced address) for every address in the disassembly."""
    listing = subprocess.run([objdump, '-d', '--no-show-raw-insn', image], check=True,
                             capture_output=True, text=True).stdout
    references = []
    for line in listing.splitlines():
        m = re.match(r'^\s*([0-9a-f]+):\t(.*)$', line)
        if not m:
            continue
        at = int(m.group(1), 16)
        for number in re.findall(r'(?:0x)?([0-9a-f]{6,16})\b', m.group(2)):
            references.append((at, int(number, 16)))
    return references


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    objdump, map_path, image = sys.argv[1:]
    base, entry, exports, sections = read_image(image)
    pieces = read_pieces(map_path)
    starts = {start: i for i, (start, _, _) in enumerate(pieces)}

    def piece_of(address):
        for i, (start, end, _) in enumerate(pieces):
            if start <= address < end:
                return i
        sys.exit(f'{image}: {address:#x} lies in no piece of code of the map')

    # Addresses held as data: 32-bit RVAs and pointers, and 64-bit pointers.
    held = set()
    for name, (_, raw) in sections.items():
        if name in ('.text', '.pdata', '.reloc'):
            continue
        for offset in range(0, len(raw) - 3, 4):
            word, = struct.unpack_from('<I', raw, offset)
            held |= {starts[a] for a in (word, base + word) if a in starts}
        for offset in range(0, len(raw) - 7, 8):
            word, = struct.unpack_from('<Q', raw, offset)
            if word in starts:
                held.add(starts[word])
    # What each piece of code calls, jumps to or takes the address of.
    calls = {}
    for at, target in code_references(objdump, image):
        if target in starts:
            calls.setdefault(piece_of(at), set()).add(starts[target])

    def reach(roots):
        reached = set(roots)
        work = list(reached)
        while work:
            for callee in calls.get(work.pop(), ()):
                if callee not in reached:
                    reached.add(callee)
                    work.append(callee)
        return reached

    # Held addresses count only when they are no export's: the export table holds those.
    held -= {piece_of(address) for address in exports.values()}
    roots = {piece_of(entry)} | held
    for name, address in exports.items():
        others = roots | {piece_of(a) for n, a in exports.items() if n != name}
        if piece_of(address) in reach(others):
            print(f'{image}: the control failed: {name} is reached with its export left out')
            return 1

    reached = reach(roots | {piece_of(address) for address in exports.values()})
    unreached = [pieces[i] for i in range(len(pieces)) if i not in reached]
    for start, end, label in unreached:
        print(f'{image}: {end - start} bytes at {start:#x} that nothing reaches: {label}')
    total = sum(end - start for start, end, _ in pieces)
    print(f'{image}: {len(pieces) - len(unreached)} of {len(pieces)} pieces of code reached, '
          f'{total} bytes in all; each of the {len(exports)} exports, left out, is unreached')
    return 1 if unreached else 0


if __name__ == '__main__':
    sys.exit(main())
