local i, n, s = 0, 0, 0
local function tally()
  if i % 3 == 0 then s = s + i % 10 else n = n + 1 end
end
while i < 1000000 do
  i = i + 1
  tally()
end
print(n, s)
