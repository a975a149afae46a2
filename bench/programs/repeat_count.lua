local k, s = 0, 0
repeat k = k + 2; s = s + k % 5 until k >= 6000000
print(k, s)
