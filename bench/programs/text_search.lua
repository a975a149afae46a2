local n, s = 0, ""
for i = 1, 200000 do
  s = s .. string.char(65 + i % 26)
  if string.find(s, "XYZ", 1, true) then n = n + 1; s = "" end
end
print(n, s)
