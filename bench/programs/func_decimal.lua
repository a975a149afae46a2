-- thousandths (integers): x * 0.196 * 2 - 1 exact
local function tva(x) return x * 196 end
local tot = 0
for i = 1, 500000 do
  tot = tot + tva(i % 100) * 2 - 1000
end
print(tot / 1000)
