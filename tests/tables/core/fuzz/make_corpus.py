#!/usr/bin/env python3
"""Writes the seed corpus of the table file and document fuzzers (run from this folder)."""
import io, struct, zipfile

def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)

def table(version, defs, rows, objects=()):
    out = u16(version) + u16(len(defs))
    for name, code, size in defs:
        out += u16(len(name)) + name.encode() + u16(code) + u16(size)
        if version >= 3:
            out += u32(0)
    if version >= 1:
        out += u16(len(objects))
        for name, kind, code, size in objects:
            out += u16(len(name)) + name.encode() + u16(kind) + u16(code) + u16(size)
    out += u32(len(rows))
    for row in rows:
        for value in row:
            ln = u16 if version < 2 else u32
            out += ln(0) if value is None else ln(len(value)) + value
    return out

fa = 'علی'.encode('utf-16-le')
narrow = 'شماره'.encode('cp1256')
data_defs = [('SelCol', 5, 0), ('C1', 1, 1000), ('C2', 24, 1000), ('C3', 6, 0), ('C4', 7, 0), ('C5', 14, 0)]
data_rows = [[u16(1), b'0912', fa, struct.pack('<d', 2.5), struct.pack('<d', 1e6), struct.pack('<i', 1)],
             [None, None, None, None, None, struct.pack('<i', 2)],
             [u16(0), narrow, b'\0\0', struct.pack('<d', -0.0), None, None]]
setting_defs = [('FieldName', 1, 100), ('FieldTitle', 1, 100), ('FieldType', 1, 20), ('Formul', 1, 500)]
setting_rows = [[b'SelCol', 'انتخاب'.encode('cp1256'), b'ftBoolean', None],
                [b'C1', b'C1', b'ftString', None],
                [b'C2', narrow, b'ftString', None],
                [b'C3', b'N', b'ftFloat', None],
                [b'C4', b'M', b'ftCurrency', None],
                [b'C5', b'F', b'ftAutoInc', b'[N] * 2']]
data = table(3, data_defs, data_rows)
setting = table(3, setting_defs, setting_rows)

seeds = {
    'v3-all-kinds': data,
    'v3-setting': setting,
    'v0': table(0, [('A', 1, 10), ('B', 5, 0)], [[b'x', u16(1)], [b'\0', None]]),
    'v1-field-objects': table(1, [('A', 1, 10)], [[b'abc']], objects=[('L', 2, 1, 20), ('K', 1, 6, 0)]),
    'v2': table(2, [('A', 6, 0)], [[struct.pack('<d', 3.25)], [None]]),
    'no-definitions': table(3, [], []),
}
for name, content in seeds.items():
    open(f'corpus/tablefile/{name}', 'wb').write(content)

layout = ('[GL]\nVersion=1\nColumnCount=2\nSortField=C1\nSortOrder=Descending\nFilterCount=1\n\n'
          '[GL/Column0]\nFieldName=SelCol\nWidth=60\nVisible=1\n\n[GL/Column1]\nFieldName=C1\nWidth=120\nVisible=0\n\n'
          '[GL/Filter0]\nFieldName=C1\nCount=2\nValue0=0912\nValue1=\n').encode()

def document(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', method) as z:
        for name, content in entries:
            z.writestr(name, content)
    return buf.getvalue()

docs = {
    'program': document([('home/user/velmora/Data.vtbl', data), ('home/user/velmora/Setting.vtbl', setting),
                         ('home/user/velmora/GridLayot.ini', layout)]),
    'other-producer': document([('readme.txt', b'hello'), ('C:\\x\\Data.vtbl', data), ('../../Setting.vtbl', setting)]),
    'stored': document([('Data.vtbl', data), ('Setting.vtbl', setting), ('GridLayot.ini', layout)], zipfile.ZIP_STORED),
    'missing-setting': document([('Data.vtbl', data)]),
    'not-a-zip': b'Name,Phone\nAli,0912\n',
}
for name, content in docs.items():
    open(f'corpus/tabledocument/{name}', 'wb').write(content)
