# Pixel-drawing helpers for the art generator (draw_art.py): a canvas of the
# sixteen standard colours with transparent cells, shape masks, and outlined,
# two-tone painting of shapes.  Saves indexed PNGs a pixel editor can open.
import math
from PIL import Image

CLEAR = -1
# The sixteen standard PC colours (6-bit DAC levels 0, 21, 42, 63 scaled to
# 8 bits: 0x00, 0x55, 0xAA, 0xFF).
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)


class Canvas:
    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y][x]
        return CLEAR

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def paint(self, mask, c):
        for (x, y) in mask:
            self.put(x, y, c)

    def blit(self, other, ox, oy):
        """Draws another canvas over this one, its clear cells letting this show."""
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][x]
                if c != CLEAR:
                    self.put(ox + x, oy + y, c)

    def mirrored(self):
        m = Canvas(self.w, self.h)
        m.px = [list(reversed(row)) for row in self.px]
        return m

    def crop(self, x1, y1, x2, y2):
        c = Canvas(x2 - x1 + 1, y2 - y1 + 1)
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                c.px[y - y1][x - x1] = self.get(x, y)
        return c

    def painted_box(self):
        xs = [x for y in range(self.h) for x in range(self.w) if self.px[y][x] != CLEAR]
        ys = [y for y in range(self.h) for x in range(self.w) if self.px[y][x] != CLEAR]
        return (min(xs), min(ys), max(xs), max(ys)) if xs else None

    def save(self, path):
        img = Image.new("P", (self.w, self.h))
        flat = []
        for rgb in PALETTE:
            flat.extend(rgb)
        flat.extend((0, 0, 0))  # entry 16: the transparent cell
        img.putpalette(flat)
        img.putdata([16 if c == CLEAR else c for row in self.px for c in row])
        img.save(path, transparency=16, optimize=False)

    def to_rgb(self, scale=1, backdrop=(0xAA, 0xAA, 0xAA)):
        img = Image.new("RGB", (self.w, self.h))
        img.putdata([backdrop if c == CLEAR else PALETTE[c] for row in self.px for c in row])
        if scale != 1:
            img = img.resize((self.w * scale, self.h * scale), Image.NEAREST)
        return img


def from_rows(rows, key):
    """A canvas from text rows; `key` maps characters to colours ('.' clear)."""
    c = Canvas(max(len(r) for r in rows), len(rows))
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != '.' and ch != ' ':
                c.px[y][x] = key[ch]
    return c


# --- masks: sets of (x, y) pixels, tested at pixel centres -----------------

def ellipse(cx, cy, rx, ry, angle=0.0):
    out = set()
    ca, sa = math.cos(angle), math.sin(angle)
    r = int(max(rx, ry)) + 2
    for y in range(int(cy) - r, int(cy) + r + 1):
        for x in range(int(cx) - r, int(cx) + r + 1):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            u, v = dx * ca + dy * sa, -dx * sa + dy * ca
            if (u / rx) ** 2 + (v / ry) ** 2 <= 1.0:
                out.add((x, y))
    return out


def polygon(points):
    out = set()
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    for y in range(int(math.floor(min(ys))), int(math.ceil(max(ys))) + 1):
        for x in range(int(math.floor(min(xs))), int(math.ceil(max(xs))) + 1):
            px, py = x + 0.5, y + 0.5
            inside = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    inside = not inside
                j = i
            if inside:
                out.add((x, y))
    return out


def capsule(p0, p1, r):
    out = set()
    (x0, y0), (x1, y1) = p0, p1
    for y in range(int(min(y0, y1) - r) - 1, int(max(y0, y1) + r) + 2):
        for x in range(int(min(x0, x1) - r) - 1, int(max(x0, x1) + r) + 2):
            px, py = x + 0.5, y + 0.5
            dx, dy = x1 - x0, y1 - y0
            L = dx * dx + dy * dy
            t = 0.0 if L == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / L))
            qx, qy = x0 + t * dx, y0 + t * dy
            if (px - qx) ** 2 + (py - qy) ** 2 <= r * r:
                out.add((x, y))
    return out


def rect(x1, y1, x2, y2):
    return {(x, y) for y in range(y1, y2 + 1) for x in range(x1, x2 + 1)}


def line(p0, p1):
    """A one-pixel line (Bresenham) from p0 to p1, both included."""
    (x0, y0), (x1, y1) = (int(round(p0[0])), int(round(p0[1]))), (int(round(p1[0])), int(round(p1[1])))
    out = set()
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        out.add((x0, y0))
        if (x0, y0) == (x1, y1):
            break
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy
    return out


N4 = ((1, 0), (-1, 0), (0, 1), (0, -1))
N8 = N4 + ((1, 1), (1, -1), (-1, 1), (-1, -1))


def rim(mask, neighbours=N4):
    """Pixels of the mask that touch a pixel outside it."""
    return {(x, y) for (x, y) in mask
            if any((x + dx, y + dy) not in mask for dx, dy in neighbours)}


def side(mask, dx, dy, depth=1):
    """Pixels of the mask within `depth` steps of its edge in direction (dx, dy)."""
    return {(x, y) for (x, y) in mask
            if any((x + dx * k, y + dy * k) not in mask for k in range(1, depth + 1))}


def draw(cv, mask, fill, outline=BLACK, shade=None, shade_dir=(1, 1), shade_depth=1,
         light=None, light_dir=(-1, -1), light_depth=1, outline_n=N4):
    """Paints a shape: fill, a shaded rim away from the light, a lit rim
    towards it, and a one-pixel outline around it all."""
    cv.paint(mask, fill)
    edge = rim(mask, outline_n) if outline is not None else set()
    inner = mask - edge
    if shade is not None:
        cv.paint(side(inner, *shade_dir, depth=shade_depth), shade)
    if light is not None:
        cv.paint(side(inner, *light_dir, depth=light_depth) - side(inner, *shade_dir, depth=shade_depth), light)
    if outline is not None:
        cv.paint(edge, outline)
