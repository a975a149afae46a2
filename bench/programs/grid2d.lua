local t = {}
for i = 0, 49 do
  local row = {}
  for j = 0, 39 do row[j] = 0 end
  t[i] = row
end
for r = 1, 100 do
  for i = 0, 49 do
    for j = 0, 39 do
      t[i][j] = (t[i][j] + t[49 - i][(j + r) % 40] + i * j) % 1000
    end
  end
end
local s = 0
for i = 0, 49 do s = s + t[i][(i * 3) % 40] end
print(s)
