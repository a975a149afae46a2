local n, s = 0, ""
for i = 1, 300000 do
  s = s .. tostring(i % 97) .. ","
  if #s > 40 then
    local w = string.sub(s, 1, 6)
    n = n + #string.sub(s, 3, 10) + #w
    s = string.sub(s, 21, 50)
  end
end
print(n, s)
