local base = os.time({year = 2000, month = 1, day = 1, hour = 12})
local y, m = 0, 0
for i = 1, 300000 do
  local t = os.date("*t", base + (i % 10000) * 86400)
  y = y + t.year
  m = m + t.month + t.day
end
print(y, m)
