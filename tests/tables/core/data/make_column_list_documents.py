#!/usr/bin/env python3
"""Writes table documents whose column list and rows disagree, built without the program's code.

Usage: make_column_list_documents.py FOLDER
  good.VDC      the column list names exactly the fields of the rows (a control: it must open)
  phantom.VDC   the column list also names C9, which the rows lack
  no-tick.VDC   the column list names SelCol, which the rows lack
"""
import io, os, struct, sys, zipfile


def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)


def table(defs, rows):
    """A table file, version 3: (name, type code, size) definitions, rows of encoded values or None."""
    out = u16(3) + u16(len(defs))
    for name, code, size in defs:
        out += u16(len(name)) + name.encode('ascii') + u16(code) + u16(size) + u32(0)
    out += u16(0) + u32(len(rows))
    for row in rows:
        for value in row:
            out += u32(0) if value is None else u32(len(value)) + value
    return out


def text(s): return s.encode('cp1256')


def schema(columns):
    defs = [('FieldName', 1, 100), ('FieldTitle', 1, 100), ('FieldType', 1, 20), ('Formul', 1, 500)]
    return table(defs, [[text(n), text(t), text(k), None] for n, t, k in columns])


def document(data, setting):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('tmp/velmora/Data.vtbl', data)
        z.writestr('tmp/velmora/Setting.vtbl', setting)
    return buf.getvalue()


tick = ('SelCol', 'انتخاب', 'ftBoolean')
name = ('C1', 'نام', 'ftString')
mobile = ('C2', 'شماره همراه', 'ftString')
people = [('حسن', '09121111111'), ('رضا', '09122222222')]
with_tick = table([('SelCol', 5, 0), ('C1', 1, 1000), ('C2', 1, 1000)],
                  [[u16(0), text(n), text(m)] for n, m in people])
without_tick = table([('C1', 1, 1000), ('C2', 1, 1000)], [[text(n), text(m)] for n, m in people])

documents = {
    'good.VDC': document(with_tick, schema([tick, name, mobile])),
    'phantom.VDC': document(with_tick, schema([tick, name, mobile, ('C9', 'C9', 'ftString')])),
    'no-tick.VDC': document(without_tick, schema([tick, name, mobile])),
}
for file_name, content in documents.items():
    with open(os.path.join(sys.argv[1], file_name), 'wb') as f:
        f.write(content)
