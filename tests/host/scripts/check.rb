# Shared by the host scripts: a failed check raises, which makes sketchup-sim exit with 1.
def check(condition, message)
  raise "check failed: #{message}" unless condition
end

def check_equal(expected, actual, message)
  raise "check failed: #{message}: expected #{expected.inspect}, got #{actual.inspect}" unless expected == actual
end

def user_folder
  Dir.glob(File.join(ENV.fetch('HOME'), '**', 'LimnexEx')).find { |f| File.directory?(File.join(f, 'tmp')) }
end

def extension_log
  File.read(File.join(user_folder, 'tmp', 'LimnexEx.log'))
end

# The trail of the test module since the last call.
def take_trail
  trail = ($limnex_trail || []).dup
  $limnex_trail&.clear
  trail
end
