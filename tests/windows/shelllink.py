#!/usr/bin/env python3
"""Prints the target, working folder and arguments of a Windows shell link (.lnk), read as
Microsoft's [MS-SHLLINK] describes the format: shelllink.py FILE.lnk"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS = (
    0x1, 0x2, 0x4, 0x8, 0x10, 0x20)
IS_UNICODE = 0x80


def main(path):
    data = open(path, 'rb').read()
    header_size, = struct.unpack_from('<I', data, 0)
    if header_size != 0x4C:
        sys.exit(f'{path}: no shell link')
    flags, = struct.unpack_from('<I', data, 0x14)
    at = header_size
    if flags & HAS_ID_LIST:
        size, = struct.unpack_from('<H', data, at)
        at += 2 + size
    target = ''
    if flags & HAS_LINK_INFO:
        size, _, info_flags, _, base_offset = struct.unpack_from('<IIIII', data, at)
        if info_flags & 0x1:  # a local base path, in the ANSI code page
            end = data.index(b'\0', at + base_offset)
            target = data[at + base_offset:end].decode('cp1252')
        at += size
    strings = {}
    for flag, name in ((HAS_NAME, 'name'), (HAS_RELATIVE_PATH, 'relative'),
                       (HAS_WORKING_DIR, 'workdir'), (HAS_ARGUMENTS, 'arguments')):
        if flags & flag:
            count, = struct.unpack_from('<H', data, at)
            at += 2
            width = 2 if flags & IS_UNICODE else 1
            raw = data[at:at + count * width]
            strings[name] = raw.decode('utf-16-le' if width == 2 else 'cp1252').rstrip('\0')
            at += count * width
    print(f"target={target}")
    print(f"workdir={strings.get('workdir', '')}")
    print(f"arguments={strings.get('arguments', '')}")


if __name__ == '__main__':
    main(sys.argv[1])
