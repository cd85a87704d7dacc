#!/usr/bin/env python3
# Draws the game's source pictures, art/*.png, from code: the henhouse
# background, the wolf turned left and right, his four arm poses with the
# basket, the egg in four phases of rolling, the broken egg and the hen icon.
# Run with python3 (Pillow needed) from anywhere; it rewrites art/*.png, which
# a maintainer may also edit by hand afterwards.  data/*.bit are made from the
# PNGs by the bitpng converter (the art_data build target).
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixels import *  # noqa: E402,F403

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 320, 200
FIELD = LGREY

# Places the game clears (x1, y1, x2, y2 inclusive); the background must be
# plain field there and every picture must stay inside its own.
WOLF_AREA = (76, 81, 242, 183)
BROKEN_AREAS = [(82, 184, 108, 199), (214, 184, 240, 199)]
HEN_BOXES = [(195, 20, 225, 50), (225, 20, 255, 50), (255, 20, 285, 50)]
SCORE_AREA = (249, 0, 319, 15)
CLOCK_AREA = (0, 0, 127, 15)
# Egg places of chutes 1 (upper left), 2 (upper right), 3 (lower left),
# 4 (lower right), positions 1..4.
EGG_PLACES = {
    1: [(0, 57), (21, 60), (42, 63), (64, 73)],
    2: [(310, 54), (288, 58), (267, 60), (246, 69)],
    3: [(0, 110), (21, 113), (42, 116), (64, 126)],
    4: [(310, 111), (288, 115), (267, 117), (245, 127)],
}


def egg_box(chute, pos):
    x, y = EGG_PLACES[chute][pos - 1]
    return (x, y, x + 10, y + (8 if pos == 4 else 10))


def cleared_areas():
    areas = [WOLF_AREA, SCORE_AREA, CLOCK_AREA] + BROKEN_AREAS + HEN_BOXES
    for chute in EGG_PLACES:
        for pos in range(1, 5):
            areas.append(egg_box(chute, pos))
    return areas


def inside(p, r):
    return r[0] <= p[0] <= r[2] and r[1] <= p[1] <= r[3]


# --- the egg ---------------------------------------------------------------

# The egg's outline at the four phases of its roll, small end first up, then
# turned clockwise by 45 degrees a phase ('o' = egg).
EGG_SHAPES = {
    1: ["...oo...",
        "..oooo..",
        ".oooooo.",
        ".oooooo.",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        ".oooooo.",
        "..oooo.."],
    2: [".....ooo.",
        "...oooooo",
        "..ooooooo",
        ".oooooooo",
        "oooooooo.",
        "oooooooo.",
        "ooooooo..",
        "oooooo...",
        ".oooo...."],
    3: ["..oooo....",
        ".ooooooo..",
        "ooooooooo.",
        "oooooooooo",
        "oooooooooo",
        "ooooooooo.",
        ".ooooooo..",
        "..oooo...."],
}
EGG_SHAPES[4] = list(reversed(EGG_SHAPES[2]))  # 135 degrees: the 45 degree egg upside down


def egg_picture(phase):
    """egg0N: the egg of position N, centred across its box and resting on
    the box's bottom row: white, shaded away from the light, dark outline."""
    bw, bh = 11, (9 if phase == 4 else 11)
    rows = EGG_SHAPES[phase]
    dx = (bw - len(rows[0])) // 2
    dy = bh - len(rows)
    m = {(x + dx, y + dy) for y, row in enumerate(rows) for x, ch in enumerate(row) if ch == 'o'}
    cv = Canvas(bw, bh)
    draw(cv, m, WHITE, outline=DGREY, shade=LGREY, shade_dir=(1, 1), shade_depth=1)
    return cv


# --- the hen ---------------------------------------------------------------

def hen_picture():
    """A white hen sitting, facing right: red comb and wattle, yellow beak."""
    cv = Canvas(31, 28)
    comb = ellipse(18.6, 3.8, 1.8, 1.9) | ellipse(21.0, 2.9, 1.9, 2.0) | ellipse(23.4, 4.0, 1.7, 1.8)
    draw(cv, comb, LRED, outline=RED)
    tail = polygon([(1.0, 2.5), (4.0, 5.5), (4.5, 3.0), (8.5, 8.0), (10.5, 16.5), (2.5, 16.0), (0.5, 9.0)])
    body = ellipse(13.0, 17.0, 9.6, 7.0)
    neck = capsule((17.5, 14.0), (20.5, 9.5), 3.4)
    head = ellipse(21.0, 8.2, 4.6, 4.4)
    white = tail | body | neck | head
    draw(cv, white, WHITE, outline=BLACK, shade=LGREY, shade_dir=(0, 1), shade_depth=2)
    cv.paint(line((3, 7), (6, 12)), LGREY)
    cv.paint(line((2, 11), (5, 14)), LGREY)
    # the wing: a grey fold along the flank
    wing = ellipse(12.0, 16.2, 6.5, 3.6)
    cv.paint({p for p in wing - rim(wing) if p[1] >= 17}, LGREY)
    cv.paint({p for p in rim(wing) if p[1] >= 15}, DGREY)
    beak = polygon([(25.0, 6.6), (29.0, 8.4), (25.0, 10.2)])
    draw(cv, beak, YELLOW, outline=BROWN)
    wattle = ellipse(24.2, 12.0, 1.4, 2.0)
    draw(cv, wattle, LRED, outline=RED)
    cv.put(22, 7, BLACK)
    cv.put(22, 6, BLACK)
    return cv


def hen_icon():
    """chicken: the hen that marks a miss, in 31 x 31."""
    h = hen_picture()
    cv = Canvas(31, 31)
    cv.blit(h, 1, 4)
    return cv


# --- the broken egg ----------------------------------------------------------

# breakegg: the splat of white and yolk on the ground, the left half of the
# shell standing with its broken rim up, the right half tipped over.
BROKEN_EGG = [
    "...........................",
    "............F8.............",
    ".......F8..........F8......",
    "..0..0..0..................",
    ".0F00F00F0.......0..0..0...",
    ".0FFFFFFF0......0F00F00F0..",
    ".0FFFFFF70......0FFFFFF70..",
    ".0FFFFFF70......0FFFFFF70..",
    "..0FFFF770.......0FFFF70...",
    "..0FFF7708888888.0FFF770...",
    "...000088EEEEEE88800000....",
    ".888FFF8EEFFEEEEE8FFFFF888.",
    "8FFFFFF6EEFEEEEEE6FFFFFFFF8",
    "8F7FFFFF6EEEEEEE6FFFFFF7FF8",
    ".87777FFF6666666FFF7777778.",
    "..88888888888888888888888..",
]
BROKEN_KEY = {'0': BLACK, '8': DGREY, '7': LGREY, 'F': WHITE, 'E': YELLOW, '6': BROWN}


def broken_egg():
    return from_rows(BROKEN_EGG, BROKEN_KEY)


# --- the background ----------------------------------------------------------

# The chutes' top edges run through these points (x, y): the row right under
# each egg's resting place, so every egg rests on a plank's top outline, and
# never into an egg box (rail_top keeps it below every box it passes under).
RAIL_POINTS = {
    1: [(0, 67.3), (5, 68), (26, 71), (47, 74), (53, 75), (64, 82), (74, 82), (75, 82.4)],
    3: [(0, 120.3), (5, 121), (26, 124), (47, 127), (53, 128), (64, 135), (74, 135), (75, 135.4)],
    2: [(243, 79), (251, 78), (256, 78), (267, 72), (272, 71), (293, 69), (315, 65), (319, 64.3)],
    4: [(243, 137), (250, 136), (255, 136), (267, 129), (272, 128), (293, 126), (315, 122), (319, 121.3)],
}
PLANK = 5      # rows of a chute plank, outline included
RAIL_GAP = 3   # rows between the plank and the rail under it
RAIL = 3       # rows of the rail
BALUSTER = 16  # columns from one baluster to the next


def rail_top(chute, x):
    pts = sorted(RAIL_POINTS[chute])
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        if xa <= x <= xb:
            y = ya + (yb - ya) * (x - xa) / (xb - xa)
            break
    else:
        return None
    top = int(math.floor(y + 0.5))
    for pos in range(1, 5):  # never into an egg box
        bx1, by1, bx2, by2 = egg_box(chute, pos)
        if bx1 <= x <= bx2:
            top = max(top, by2 + 1)
    return top


def chute_masks(chute):
    """The plank the eggs roll on, and its guard rail with balusters."""
    xs = [p[0] for p in RAIL_POINTS[chute]]
    x1, x2 = min(xs), max(xs)
    plank, rail = set(), set()
    for x in range(x1, x2 + 1):
        t = rail_top(chute, x)
        plank |= {(x, y) for y in range(t, t + PLANK)}
        r = t + PLANK + RAIL_GAP
        rail |= {(x, y) for y in range(r, r + RAIL)}
        # balusters, every BALUSTER columns counted from the wall end
        k = (x - x1) if chute in (1, 3) else (x2 - x)
        if RAIL and k % BALUSTER in (3, 4, 5) and 2 <= k <= (x2 - x1) - 2:
            rail |= {(x, y) for y in range(t + PLANK - 1, r + 1)}
    return plank, rail


def nest_box(cv, x1, x2, bottom):
    """A wooden nest box fixed to the wall, straw sticking out of its top."""
    top = bottom - 8
    draw(cv, rect(x1, top, x2, bottom), BROWN, outline=BLACK, shade=DGREY, shade_dir=(0, 1))
    cv.paint(line((x1 + 1, top + 4), (x2 - 1, top + 4)), BLACK)
    for i, x in enumerate(range(x1 + 2, x2 - 1, 3)):
        h = 2 + (i * 7) % 3
        lean = 1 if (i % 2) else -1
        cv.paint(line((x, top - 1), (x + lean, top - h)), YELLOW)
    for x in range(x1 + 4, x2 - 2, 6):
        cv.put(x, top + 2, DGREY)
        cv.put(x + 3, top + 6, DGREY)


def background():
    cv = Canvas(W, H, FIELD)
    # roof beam under the status line
    draw(cv, rect(-1, 16, W, 19), BROWN, outline=BLACK)
    # a window in the back wall: night outside, with the moon
    wx1, wy1, wx2, wy2 = 138, 27, 181, 64
    draw(cv, rect(wx1, wy1, wx2, wy2), BROWN, outline=BLACK)
    panes = rect(wx1 + 3, wy1 + 3, wx2 - 3, wy2 - 3)
    cv.paint(panes, BLUE)
    moon = ellipse(151, 38, 5, 5) - ellipse(154, 36.5, 4.2, 4.2)
    cv.paint(moon, YELLOW)
    for p in [(170, 34), (145, 53), (174, 50), (163, 42), (158, 57)]:
        cv.put(*p, WHITE)
    cv.paint(rect(wx1 + 3, (wy1 + wy2) // 2 - 1, wx2 - 3, (wy1 + wy2) // 2 + 1), BROWN)
    cv.paint(rect((wx1 + wx2) // 2 - 1, wy1 + 3, (wx1 + wx2) // 2 + 1, wy2 - 3), BROWN)
    cv.paint(line((wx1 + 3, wy1 + 3), (wx2 - 3, wy1 + 3)), BLACK)
    cv.paint(line((wx1 + 3, wy1 + 3), (wx1 + 3, wy2 - 3)), BLACK)
    draw(cv, rect(wx1 - 3, wy2 + 1, wx2 + 3, wy2 + 3), BROWN, outline=BLACK)

    # posts that carry the chutes, standing on the ground
    for px in (54, 259):
        draw(cv, rect(px, 76, px + 6, 191), BROWN, outline=BLACK, shade=DGREY, shade_dir=(1, 0))
        draw(cv, rect(px - 2, 189, px + 8, 192), BROWN, outline=BLACK)
    for chute in (1, 2, 3, 4):
        plank, rail = chute_masks(chute)
        if rail:
            draw(cv, rail, BROWN, outline=BLACK)
        draw(cv, plank, BROWN, outline=BLACK, shade=DGREY, shade_dir=(0, 1))
    # hens in their nest boxes at the top of each chute
    h = hen_picture()
    hm = h.mirrored()
    for bottom, hen_left in ((56, True), (109, True), (53, False), (110, False)):
        if hen_left:
            cv.blit(h, 0, bottom - 8 - 20)
            nest_box(cv, -1, 27, bottom)
        else:
            cv.blit(hm, W - hm.w, bottom - 8 - 20)
            nest_box(cv, W - 28, W, bottom)
    ground(cv)
    return cv


def ground(cv):
    """The floor: a bed of straw, with a bare patch of earth at each place
    where a broken egg lands (those stay plain field), and under the wolf."""
    rnd = random.Random(5)
    # x ranges of straw: to the left, between and to the right of the patches
    beds = [(-2, BROKEN_AREAS[0][0] - 2), (BROKEN_AREAS[0][2] + 2, BROKEN_AREAS[1][0] - 2),
            (BROKEN_AREAS[1][2] + 2, W + 1)]
    top_y = 185
    for x1, x2 in beds:
        bed = set()
        for x in range(x1, x2 + 1):
            # rounded ends, a gently wavy top
            end = min(x - x1, x2 - x)
            lift = 0 if end > 4 else (4 - end)
            wave = int(round(0.8 * math.sin(x * 0.45) + 0.5 * math.sin(x * 1.3)))
            if x1 > 0 and x2 < W:
                wave = -1  # flat under the wolf's feet, right below his area
            y0 = top_y + wave + lift
            bed |= {(x, y) for y in range(y0, H)}
        bed = {p for p in bed if not inside(p, WOLF_AREA)}
        draw(cv, bed, YELLOW, outline=BROWN)
        inner = bed - rim(bed)
        for _ in range((x2 - x1) * 2):
            x = rnd.randrange(x1, x2 + 1)
            y = rnd.randrange(top_y + 2, H)
            dx = rnd.choice((-2, -1, 1, 2))
            pts = {p for p in line((x, y), (x + dx, y - 1)) if p in inner}
            cv.paint(pts, rnd.choice((BROWN, BROWN, DGREY)))
        # loose straws sticking up from the top
        for x in range(x1 + 3, x2 - 2, 5):
            tip = min(y for (px, y) in bed if px == x)
            lean = rnd.choice((-1, 0, 1))
            straw = line((x, tip - 1), (x + lean, tip - 2))
            if not any(inside(p, r) for p in straw for r in cleared_areas()):
                cv.paint(straw, YELLOW)


# --- the wolf ----------------------------------------------------------------
# Drawn turned to the left-hand chutes, in screen places; the wolf turned right
# and his right-hand arms are its mirror image (x -> 319 - x), which keeps every
# picture inside the wolf area from its own place.

FUR, FUR_LIGHT, TROUSERS, TROUSERS_LIGHT = DGREY, LGREY, BLUE, LBLUE
ELBOW = (111, 134)  # where the arm pictures join the upper arm of the body


def wolf_body():
    """The wolf without his catching forearm: head turned to the left."""
    cv = Canvas(W, H)
    tail = polygon([(141, 150), (151, 139), (157, 141), (159, 151), (157, 163), (152, 171),
                    (146, 172), (141, 164)])
    draw(cv, tail, FUR, outline=BLACK)
    cv.paint({p for p in tail - rim(tail) if p[1] >= 165}, FUR_LIGHT)
    far_arm = capsule((142, 127), (148, 151), 4.0) | ellipse(148.5, 153, 3.5, 3.2)
    draw(cv, far_arm, FUR, outline=BLACK)
    legs = capsule((125, 160), (122, 176), 6.0) | capsule((137, 160), (140, 176), 6.0)
    draw(cv, legs, TROUSERS, outline=BLACK, light=TROUSERS_LIGHT, light_dir=(-1, 0))
    shoes = {p for p in ellipse(117, 180.5, 8.5, 3.3) | ellipse(137, 180.5, 8, 3.3) if p[1] <= 183}
    draw(cv, shoes, BLACK, outline=BLACK)
    cv.paint({(112, 178), (113, 178), (132, 178), (133, 178)}, DGREY)

    ears = [polygon([(122, 97), (126, 81), (136, 93)]), polygon([(138, 95), (147, 81), (150, 100)])]
    skull = ellipse(134, 104, 14, 12.5)
    snout = polygon([(124, 97), (112, 100), (106, 102), (104, 106), (106, 110), (116, 112),
                     (128, 113)])
    jaw = polygon([(108, 110), (122, 110), (130, 116), (120, 119), (112, 116)])
    ruff = polygon([(146, 105), (153, 109), (148, 111), (152, 115), (145, 116), (146, 121),
                    (136, 121)])
    neck = ellipse(132, 120, 10, 5)
    torso = ellipse(131, 143, 16, 21)
    fur = ears[0] | ears[1] | skull | snout | jaw | ruff | neck | torso
    draw(cv, fur, FUR, outline=BLACK)
    inside_fur = fur - rim(fur)
    cv.paint(polygon([(126, 94), (127, 85), (133, 92)]) & inside_fur, LRED)
    cv.paint(polygon([(141, 95), (146, 86), (148, 98)]) & inside_fur, LRED)
    # light muzzle, chin and belly
    cv.paint(polygon([(108, 105), (126, 104), (131, 115), (121, 118), (111, 114)]) & inside_fur, FUR_LIGHT)
    cv.paint(ellipse(124, 145, 8, 12) & inside_fur, FUR_LIGHT)
    cv.paint(line((120, 119), (129, 116)), BLACK)   # chin
    cv.paint(line((107, 108), (123, 109)), BLACK)   # mouth, a sly grin
    cv.paint(line((123, 109), (126, 106)), BLACK)
    cv.put(113, 110, WHITE)                         # a fang
    cv.put(114, 110, WHITE)
    draw(cv, ellipse(106.5, 103.5, 3.2, 2.6), BLACK, outline=BLACK)  # nose
    cv.put(105, 102, LGREY)
    draw(cv, ellipse(124.5, 99.5, 3.3, 3.9), WHITE, outline=BLACK)   # eye, looking at the chute
    cv.paint(rect(122, 99, 123, 101), BLACK)
    cv.paint(line((119, 95), (128, 93)), BLACK)      # brow
    cv.paint(line((120, 94), (126, 93)), BLACK)
    # trousers with straps
    pants = {p for p in torso if p[1] >= 152}
    draw(cv, pants, TROUSERS, outline=BLACK, light=TROUSERS_LIGHT, light_dir=(-1, 0))
    for sx in (121, 139):
        cv.paint(capsule((sx, 123), (sx - 1, 152), 1.2) & inside_fur, TROUSERS)
        cv.put(sx - 1, 151, YELLOW)
    # the upper arm, down along the side to the elbow
    upper = capsule((119, 126), ELBOW, 4.6)
    draw(cv, upper, FUR, outline=BLACK)
    return cv


def basket(cv, x1, y1):
    """The basket: a woven brown bowl 23 wide, its rim at y1."""
    bowl = {p for p in ellipse(x1 + 11.5, y1 + 1, 11.5, 13.5) if p[1] >= y1}
    draw(cv, bowl, BROWN, outline=BLACK)
    inner = bowl - rim(bowl)
    for (x, y) in inner:  # the weave: staggered light strands
        if (y - y1) % 3 == 1 and ((x - x1) + 2 * (((y - y1) // 3) % 2)) % 4 in (0, 1):
            cv.put(x, y, YELLOW)
        elif (y - y1) % 3 == 0:
            cv.put(x, y, DGREY if (x + y) % 2 else BROWN)
    rim_band = rect(x1 - 1, y1, x1 + 23, y1 + 2)
    draw(cv, rim_band, BROWN, outline=BLACK)
    cv.paint({(x, y1 + 1) for x in range(x1 + 1, x1 + 22, 2)}, YELLOW)


def arm(hand, basket_at, limit_x):
    """The forearm from the elbow to a paw that holds the basket up from
    below.  Its part past limit_x lies on the body's own upper arm and is
    left out."""
    cv = Canvas(W, H)
    basket(cv, *basket_at)
    full = Canvas(W, H)
    ex, ey = ELBOW
    hx, hy = hand
    draw(full, capsule((ex, ey), (hx, hy), 3.8) | ellipse(hx - 1, hy - 1, 4.2, 3.4), FUR, outline=BLACK)
    for k in (-3, -1, 1):  # fingers
        full.put(hx - 1 + k, hy - 4, BLACK)
    for y in range(H):
        for x in range(W):
            c = full.px[y][x]
            if c != CLEAR and x <= limit_x:
                cv.px[y][x] = c
    return cv


ARM_UP = dict(hand=(93, 121), basket_at=(78, 104), limit_x=113)
ARM_DOWN = dict(hand=(95, 151), basket_at=(80, 135), limit_x=115)


def wolf_pictures():
    body = wolf_body()
    up = arm(**ARM_UP)
    down = arm(**ARM_DOWN)

    def place(cv, x, y, x2=WOLF_AREA[2], y2=WOLF_AREA[3]):
        return cv.crop(x, y, x2, y2)

    pics = {
        "wolf01": place(body, 92, 81),
        "wolf02": place(body.mirrored(), 160, 81),
        "arm03": place(up, 76, 104),
        "arm01": place(down, 78, 129),
        "arm04": place(up.mirrored(), 206, 104),
        "arm02": place(down.mirrored(), 204, 130),
    }
    # keep each picture only as large as its painted cells need
    for name, cv in pics.items():
        box = cv.painted_box()
        pics[name] = cv.crop(0, 0, box[2], box[3])
    return pics


def check_background(cv):
    bad = []
    for r in cleared_areas():
        for y in range(r[1], min(r[3], H - 1) + 1):
            for x in range(r[0], min(r[2], W - 1) + 1):
                if cv.px[y][x] != FIELD:
                    bad.append((x, y, r))
    return bad


def main():
    pictures = {
        "backgrnd": background(),
        "egg01": egg_picture(1), "egg02": egg_picture(2),
        "egg03": egg_picture(3), "egg04": egg_picture(4),
        "breakegg": broken_egg(),
        "chicken": hen_icon(),
    }
    pictures.update(wolf_pictures())
    bad = check_background(pictures["backgrnd"])
    if bad:
        sys.exit("background paints inside cleared areas, e.g. %s" % (bad[:5],))
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    for name, cv in pictures.items():
        cv.save(os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
