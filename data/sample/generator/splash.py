"""The start picture: the maker's name in large letters between two bars."""

FONT = {
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
}
WIDTH, HEIGHT = 640, 200
SCALE_X, SCALE_Y = 10, 8


def picture():
    pixels = [[0] * WIDTH for _ in range(HEIGHT)]
    for y in list(range(20, 26)) + list(range(170, 176)):
        for x in range(40, 600):
            pixels[y][x] = 1
    word = "ORVELT"
    letter_width = 5 * SCALE_X
    gap = 20
    total = len(word) * letter_width + (len(word) - 1) * gap
    left = (WIDTH - total) // 2
    top = 72
    for i, ch in enumerate(word):
        x0 = left + i * (letter_width + gap)
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    for y in range(top + row * SCALE_Y, top + (row + 1) * SCALE_Y):
                        for x in range(x0 + col * SCALE_X, x0 + (col + 1) * SCALE_X):
                            pixels[y][x] = 1
    return pixels


def write_pbm(path):
    pixels = picture()
    data = bytearray()
    for row in pixels:
        for x in range(0, WIDTH, 8):
            byte = 0
            for bit in row[x:x + 8]:
                byte = (byte << 1) | bit
            data.append(byte)
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (WIDTH, HEIGHT))
        f.write(bytes(data))
