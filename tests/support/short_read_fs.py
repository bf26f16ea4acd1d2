#!/usr/bin/python3
"""A pass-through file system whose reads return at most 4,096 bytes each, as FUSE file systems
with direct_io, network file systems and some cloud-drive mounts may.

Usage: short_read_fs.py SOURCE MOUNTPOINT  (stays in the foreground until unmounted)
"""
import errno
import os
import sys

import fuse

fuse.fuse_python_api = (0, 2)

PIECE = 4096


class ShortReads(fuse.Fuse):
    def __init__(self, source, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.source = source

    def real(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path):
        return os.lstat(self.real(path))

    def readdir(self, path, offset):
        for name in [".", ".."] + os.listdir(self.real(path)):
            yield fuse.Direntry(name)

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            return -errno.EROFS
        info = fuse.FuseFileInfo()
        info.direct_io = True
        return info

    def read(self, path, size, offset, info=None):
        with open(self.real(path), "rb") as f:
            f.seek(offset)
            return f.read(min(size, PIECE))


def main():
    source, mountpoint = sys.argv[1], sys.argv[2]
    server = ShortReads(os.path.abspath(source), version="%prog", usage=__doc__,
                        dash_s_do="setsingle")
    server.parse(["-f", "-s", "-o", "ro", mountpoint], errex=1)
    server.main()


if __name__ == "__main__":
    main()
