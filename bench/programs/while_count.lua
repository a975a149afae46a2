local k, s = 0, 0
while k < 3000000 do k = k + 1; s = s + k % 7 end
print(k, s)
